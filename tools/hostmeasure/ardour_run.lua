-- Loads the session, rolls the transport for half a second and stops it, then either quits with the
-- session open (HM_MODE=quit) or closes the session first (HM_MODE=close). The moments are
-- printed on the monotonic clock in microseconds, which the measuring script reads too.
local dir, name, mode = os.getenv("HM_SESSION_DIR"), os.getenv("HM_SESSION_NAME"), os.getenv("HM_MODE") or "quit"
local function mark(what)
  io.stdout:write(string.format("HM %s %d\n", what, ARDOUR.LuaAPI.monotonic_time()))
  io.stdout:flush()
end
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
mark("load-begin")
assert(load_session(dir, name), "cannot load the session")
assert(AudioEngine:current_backend_name() == "Dummy", "not on the dummy backend")
mark("load-end")
-- Only plug-ins that loaded count: one Ardour could not load is kept as a placeholder instead.
local loaded = 0
for route in Session:get_routes():iter() do
  local i = 0
  while not route:nth_plugin(i):isnil() do
    loaded = loaded + 1
    i = i + 1
  end
end
io.stdout:write("HM plugins " .. loaded .. "\n")
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(100000)
if mode == "close" then
  mark("close-begin")
  close_session()
  mark("close-end")
end
mark("quit")
