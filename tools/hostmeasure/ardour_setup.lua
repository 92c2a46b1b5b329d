-- Makes a session with one stereo track holding the Linux VST 2 plug-ins named in HM_PLUGINS
-- (comma-separated, in order), saves it and closes it.
local dir, name = os.getenv("HM_SESSION_DIR"), os.getenv("HM_SESSION_NAME")
local plugins = os.getenv("HM_PLUGINS") or ""
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
assert(create_session(dir, name, 48000), "cannot create the session")
local tl = Session:new_audio_track(2, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tl:front()
local index = 0
for p in string.gmatch(plugins, "[^,]+") do
  local proc = ARDOUR.LuaAPI.new_plugin(Session, p, ARDOUR.PluginType.LXVST, "")
  assert(not proc:isnil(), "plug-in not found: " .. p)
  assert(track:add_processor_by_index(proc, index, nil, true) == 0, "cannot add " .. p)
  index = index + 1
end
Session:save_state("", false, false, false, false, false)
io.stdout:write("HM plugins " .. index .. "\n")
io.stdout:flush()
close_session()
