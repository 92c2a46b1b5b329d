-- One run of automation_lane.py: on Ardour's dummy backend at the period AL_PERIOD (48 kHz), makes
-- a session with one stereo track holding a region of white noise (ACE Noise at AL_NOISE_DB dBFS,
-- bounced: headless Ardour has no file import), then Mirel EQ (or the Linux VST 2 plug-in named by
-- AL_PLUGIN) with a lane on parameter AL_PARAM in Play, and exports the first AL_SECONDS s offline
-- with the export preset AL_PRESET into AL_EXPORT_DIR as AL_NAME.wav.
-- AL_POINTS is the lane, "seconds:value,..." in normalised values; one value throughout holds it still.
local function env(k, default)
  local v = os.getenv(k)
  assert(v or default, "missing " .. k)
  return v or default
end
local dir, name = env("AL_SESSION_DIR"), env("AL_NAME")
local period, rate = tonumber(env("AL_PERIOD")), 48000
local seconds = tonumber(env("AL_SECONDS", "5"))
local param = tonumber(env("AL_PARAM", "1"))
local noise_db = tonumber(env("AL_NOISE_DB", "-6"))
local plugin_name = env("AL_PLUGIN", "Mirel EQ")
local length = math.floor(seconds * rate)
local function say(...)
  io.stdout:write("AL " .. table.concat({...}, " ") .. "\n")
  io.stdout:flush()
end

assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no dummy backend")
assert(AudioEngine:set_sample_rate(rate) == 0, "cannot set the rate")
assert(AudioEngine:set_buffer_size(period) == 0, "cannot set the period")
assert(create_session(dir, name, rate), "cannot create the session")
assert(AudioEngine:current_backend_name() == "Dummy", "not on the dummy backend")
say("period", Session:get_block_size(), "rate", Session:nominal_sample_rate())

local track = Session:new_audio_track(2, 2, nil, 1, "Noise", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
-- Nothing but the region plays: no live input reaches the track.
track:input():disconnect_all(nil)

-- The noise region: the track bounced through ACE Noise (uniform white, independent per channel).
local gen = ARDOUR.LuaAPI.new_luaproc(Session, "ACE Noise")
assert(not gen:isnil(), "no ACE Noise")
assert(track:add_processor_by_index(gen, 0, nil, true) == 0, "cannot add ACE Noise")
assert(ARDOUR.LuaAPI.set_processor_param(gen, 0, noise_db), "cannot set the noise level")
assert(ARDOUR.LuaAPI.set_processor_param(gen, 1, 0), "cannot set the noise type")
local region = track:to_track():bounce_range(0, length, ARDOUR.InterThreadInfo(), gen, true, "noise")
assert(not region:isnil(), "bounce failed")
assert(track:remove_processor(gen, nil, true) == 0, "cannot remove ACE Noise")
local playlist = track:to_track():playlist()
playlist:add_region(region, Temporal.timepos_t(0), 1, false)
say("region", region:length():samples(), "samples")

local eq = ARDOUR.LuaAPI.new_plugin(Session, plugin_name, ARDOUR.PluginType.LXVST, "")
assert(not eq:isnil(), plugin_name .. " not found")
assert(track:add_processor_by_index(eq, 0, nil, true) == 0, "cannot add " .. plugin_name)
local plugin = eq:to_insert():plugin(0)
say("plugin", plugin:name(), "param", param, plugin:parameter_label(param))

local al, cl = ARDOUR.LuaAPI.plugin_automation(eq, param)
assert(not al:isnil(), "no automation list")
cl:clear_list()
for t, v in string.gmatch(env("AL_POINTS"), "([%d%.]+):([%d%.]+)") do
  cl:add(Temporal.timepos_t(math.floor(tonumber(t) * rate + 0.5)), tonumber(v), false, false)
end
local ac = eq:to_automatable():automation_control(
  Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, param), false)
assert(not ac:isnil(), "no automation control")
ac:set_automation_state(ARDOUR.AutoState.Play)
local shape = {}
for i = 0, 12 do
  local s = math.floor(length * i / 12)
  shape[#shape + 1] = string.format("%.2fs=%.3f", s / rate, cl:eval(Temporal.timepos_t(s)))
end
say("lane", "state", ac:automation_state(), "points", cl:size(), table.concat(shape, " "))

Session:save_state("", false, false, false, false, false)
local ex = Session:simple_export()
ex:set_folder(env("AL_EXPORT_DIR"))
ex:set_name(name)
assert(ex:set_preset(env("AL_PRESET")), "unknown export preset")
ex:set_range(0, length)
assert(ex:check_outputs(), "no outputs to export")
local ok = ex:run_export()
say("export", ok and "ok" or "failed", "period", Session:get_block_size())
close_session()
