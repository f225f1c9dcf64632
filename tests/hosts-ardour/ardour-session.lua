-- Runs inside Ardour's headless Lua session tool, in one of two modes:
--
--   save SESSION_DIR    creates a session on the dummy backend with one track per product (audio tracks
--                       for the effects, MIDI tracks for the sequencers), inserts each plug-in, moves one
--                       parameter of each away from its default through Ardour, and saves.
--   check SESSION_DIR   loads that session in a fresh process, reads each parameter back, both from
--                       Ardour's control and from the plug-in, and saves the loaded session again as the
--                       snapshot "reloaded".
--
-- Each line it prints for the calling script starts with RESULT, STEP (what it is about to do, so that a
-- crash can be placed) or, last, DONE; anything Ardour prints is noise beside them.

local mode, folder = arg[1], arg[2]
local snapshot = "kestrune"

-- Values are dyadic fractions, so that float, double and Ardour's decimal text hold them exactly, and lie on
-- their parameter's step (Talvik's Output is -24..+12 dB in 0.1 dB, Glitchen's Mix 0..100 % in 0.1 %), since a
-- plug-in keeps a value on its step and a reloaded session hands back what the plug-in kept. Each product
-- gets its own, so a state that lands on the wrong track shows, and none is a default.
local products = {
	{ plugin = "Kestrune Talvik", track = "Talvik", midi = false, param = "Output", value = 0.25 },
	{ plugin = "Kestrune Modulation", track = "Modulation", midi = false, param = "Mix", value = 0.75 },
	{ plugin = "Kestrune Glitchen", track = "Glitchen", midi = false, param = "Mix", value = 0.375 },
	{ plugin = "Kestrune Reverb", track = "Reverb", midi = false, param = "Mix", value = 0.625 },
	{ plugin = "Kestrune Mirrel", track = "Mirrel", midi = false, param = "Size", value = 0.5625 },
	{ plugin = "Kestrune Pasquin", track = "Pasquin", midi = true, param = "Gate", value = 0.875 },
	{ plugin = "Kestrune Pasquin Free", track = "Pasquin Free", midi = true, param = "Gate", value = 0.9375 },
}

local function report (product, verdict, detail)
	print (string.format ("RESULT %s %s: %s", verdict, product.plugin, detail))
end

local function startEngine ()
	ARDOUR.config ():set_hide_dummy_backend (false)
	assert (AudioEngine:set_backend ("None (Dummy)", "", ""), "no dummy backend")
	AudioEngine:set_sample_rate (48000)
	assert (AudioEngine:start (false) == 0, "the dummy backend did not start")
end

-- The index that set_processor_param and get_processor_param take counts input controls only.
local function controlIndex (insert, label)
	local plugin = insert:plugin (0)
	local index = 0
	for port = 0, plugin:parameter_count () - 1 do
		if plugin:parameter_is_input (port) then
			if plugin:parameter_label (port) == label then
				return index
			end
			index = index + 1
		end
	end
	return nil
end

local function step (what)
	print ("STEP " .. what)
	io.stdout:flush ()
end

local function newTrack (session, product)
	step ("while adding " .. product.plugin)
	local tracks
	if product.midi then
		-- An instrument given at creation is how Ardour's own dialog adds a MIDI track with its synth.
		local info = ARDOUR.LuaAPI.new_plugin_info (product.plugin, ARDOUR.PluginType.VST3)
		if info:isnil () then
			return nil, "Ardour knows no VST3 named " .. product.plugin
		end
		tracks = session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		                                 ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, info, nil, nil, 1,
		                                 product.track, ARDOUR.PresentationInfo.max_order,
		                                 ARDOUR.TrackMode.Normal, true)
	else
		tracks = session:new_audio_track (2, 2, nil, 1, product.track, ARDOUR.PresentationInfo.max_order,
		                                  ARDOUR.TrackMode.Normal, true)
		local plugin = ARDOUR.LuaAPI.new_plugin (session, product.plugin, ARDOUR.PluginType.VST3, "")
		if plugin:isnil () then
			return nil, "Ardour knows no VST3 named " .. product.plugin
		end
		tracks:front ():add_processor_by_index (plugin, 0, nil, true)
	end
	return tracks:front ()
end

-- The track's first plug-in, when it is the product's VST3.
local function productOn (route, product)
	if not route or route:isnil () then
		return nil, "no track named " .. product.track
	end
	local processor = route:nth_plugin (0)
	if processor:isnil () then
		return nil, "no plug-in on track " .. product.track
	end
	local insert = processor:to_plugininsert ()
	if insert:isnil () or insert:type () ~= ARDOUR.PluginType.VST3 or insert:plugin (0):name () ~= product.plugin then
		return nil, "track " .. product.track .. " holds " .. processor:display_name () .. ", not the VST3"
	end
	return processor, insert
end

local function save (session)
	for _, product in ipairs (products) do
		local route, unknown = newTrack (session, product)
		local processor, insert = productOn (route, product)
		if unknown then
			report (product, "FAIL", unknown)
		elseif not processor then
			report (product, "FAIL", insert)
		else
			local index = controlIndex (insert, product.param)
			local before = index and ARDOUR.LuaAPI.get_processor_param (processor, index, true)
			if not index then
				report (product, "FAIL", "no parameter " .. product.param)
			elseif before == product.value then
				report (product, "FAIL", product.param .. " already stands at " .. before)
			elseif not ARDOUR.LuaAPI.set_processor_param (processor, index, product.value) then
				report (product, "FAIL", "Ardour refused to set " .. product.param)
			else
				report (product, "SET", string.format ("%s %.17g -> %.17g", product.param, before, product.value))
			end
		end
	end
	step ("while saving")
	assert (session:save_state ("", false, false, false, false, false) == 0, "the session was not saved")
end

local function check (session)
	for _, product in ipairs (products) do
		step ("while reading " .. product.plugin)
		local processor, insert = productOn (session:route_by_name (product.track), product)
		if not processor then
			report (product, "FAIL", insert)
		else
			local index = controlIndex (insert, product.param)
			if not index then
				report (product, "FAIL", "no parameter " .. product.param)
			else
				local control = ARDOUR.LuaAPI.get_processor_param (processor, index, true)
				local plugin = ARDOUR.LuaAPI.get_plugin_insert_param (insert, index, false)
				local detail = string.format ("%s control %.17g, plug-in %.17g, set %.17g", product.param, control,
				                              plugin, product.value)
				report (product, (control == product.value and plugin == product.value) and "OK" or "FAIL", detail)
			end
		end
	end
end

startEngine ()
local session
if mode == "save" then
	session = create_session (folder, snapshot, 48000)
	assert (session, "no session created in " .. folder)
	save (session)
elseif mode == "check" then
	step ("while loading")
	session = load_session (folder, snapshot)
	assert (session, "no session loaded from " .. folder)
	check (session)
	-- A second snapshot of the loaded session, for the calling script to hold each plug-in's state
	-- against the one it was loaded from.
	step ("while saving the reloaded snapshot")
	assert (session:save_state ("reloaded", false, false, false, false, false) == 0, "the snapshot was not saved")
else
	error ("mode must be save or check")
end
step ("while closing")
close_session ()
AudioEngine:stop (false)
print ("DONE " .. mode)
