// The published catalogue of the 62 tools, as data, and their registration. Clients see these
// names, titles, descriptions, schemas (with their key order) and hints unchanged.
#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mcp/protocol/Server.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/ToolGroups.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "framework/core/JSON.h"

namespace ardel::mcp {

namespace {

// clang-format off
constexpr std::array<CatalogueEntry, 62> kCatalogue{{
    {"get_project", "Project overview",
     "Overview of the open Ardel project: sequences, the active sequence's settings, playhead, in/out, selection, unsaved changes, undo state; and recoveries, the autosaves a crashed session left (restore or discard one with open_project).",
     R"json({"type":"object","properties":{},"additionalProperties":false})json",
     kReadOnly},
    {"list_media", "List media",
     "All media in the project (Project panel): id, name, kind, file path, duration, size, fps, audio/video.",
     R"json({"type":"object","properties":{},"additionalProperties":false})json",
     kReadOnly},
    {"get_timeline", "Get timeline",
     "Clips of the active sequence by track (V1 is the bottom video track, A1 the first audio track), with markers and captions. Times are in sequence frames. include_effects adds every effect parameter.",
     R"json({"type":"object","properties":{"include_effects":{"type":"boolean","default":false}},"additionalProperties":false})json",
     kReadOnly},
    {"get_clip", "Get clip",
     "One clip with all its effects, parameters and keyframes, text / shape style and position.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"}},"required":["clip_id"],"additionalProperties":false})json",
     kReadOnly},
    {"list_effects", "List effects",
     "Effects that can be added to clips (video and audio) with their parameters, ranges, units and choices; and the transitions.",
     R"json({"type":"object","properties":{},"additionalProperties":false})json",
     kReadOnly},
    {"render_frame", "Render frame",
     "Render one frame of the active sequence exactly as the Program monitor / export would (all tracks, effects, titles, captions) and return it as an image.",
     R"json({"type":"object","properties":{"frame":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame to render; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"width":{"type":"integer","minimum":64,"maximum":3840,"default":960},"format":{"type":"string","enum":["png","jpeg"],"default":"jpeg"}},"additionalProperties":false})json",
     kReadOnly},
    {"import_media", "Import media",
     "Import video, audio or image files (or every supported file in a folder) into the project. Returns the new media ids.",
     R"json({"type":"object","properties":{"paths":{"type":"array","items":{"type":"string"},"minItems":1,"description":"absolute file or folder paths"}},"required":["paths"],"additionalProperties":false})json",
     kNoHints},
    {"remove_media", "Remove media",
     "Remove a media item from the project. Clips of the active sequence that use it are deleted with it, in one undoable step.",
     R"json({"type":"object","properties":{"media_id":{"type":"integer"}},"required":["media_id"],"additionalProperties":false})json",
     kDestructive},
    {"save_project", "Save project",
     "Save the project (.ardel). Without a path, saves to the current project file. Fails if another running Ardel has that file open unless override_lock is true.",
     R"json({"type":"object","properties":{"path":{"type":"string","description":"absolute path ending in .ardel"},"override_lock":{"type":"boolean","default":false}},"additionalProperties":false})json",
     kNoHints},
    {"open_project", "Open project",
     "Open a .ardel project, replacing the current one. Fails if there are unsaved changes unless discard_unsaved is true. For an autosave listed under get_project's recoveries, pass its path with recovery: restore opens it as the project it was made for, with its unsaved changes; discard deletes it. Fails if another running Ardel has the project open unless override_lock is true.",
     R"json({"type":"object","properties":{"path":{"type":"string"},"discard_unsaved":{"type":"boolean","default":false},"recovery":{"type":"string","enum":["restore","discard"]},"override_lock":{"type":"boolean","default":false}},"required":["path"],"additionalProperties":false})json",
     kDestructive},
    {"new_project", "New project",
     "Start an empty project. Fails if there are unsaved changes unless discard_unsaved is true.",
     R"json({"type":"object","properties":{"discard_unsaved":{"type":"boolean","default":false}},"additionalProperties":false})json",
     kDestructive},
    {"new_sequence", "New sequence",
     "Create a new sequence and make it active.",
     R"json({"type":"object","properties":{"name":{"type":"string"},"width":{"type":"integer"},"height":{"type":"integer"},"fps":{"type":"number"}},"additionalProperties":false})json",
     kNoHints},
    {"open_sequence", "Open sequence",
     "Make another sequence of the project active (see get_project for ids).",
     R"json({"type":"object","properties":{"sequence_id":{"type":"integer"}},"required":["sequence_id"],"additionalProperties":false})json",
     kNoHints},
    {"set_sequence_settings", "Sequence settings",
     "Rename the active sequence or change its frame size / frame rate.",
     R"json({"type":"object","properties":{"name":{"type":"string"},"width":{"type":"integer","minimum":16,"maximum":8192},"height":{"type":"integer","minimum":16,"maximum":8192},"fps":{"type":"number","exclusiveMinimum":0,"maximum":240}},"additionalProperties":false})json",
     kNoHints},
    {"add_track", "Add track",
     "Add a video track (on top) or an audio track (at the bottom).",
     R"json({"type":"object","properties":{"type":{"type":"string","enum":["video","audio"]}},"required":["type"],"additionalProperties":false})json",
     kNoHints},
    {"set_track", "Track settings",
     "Change a track: name, mute (video: hide), solo, lock, volume (dB) and pan (-100..100) for audio tracks.",
     R"json({"type":"object","properties":{"track":{"type":"string","description":"V1, V2, ... or A1, A2, ..."},"name":{"type":"string"},"muted":{"type":"boolean"},"solo":{"type":"boolean"},"locked":{"type":"boolean"},"volume_db":{"type":"number","minimum":-96,"maximum":12},"pan":{"type":"number","minimum":-100,"maximum":100}},"required":["track"],"additionalProperties":false})json",
     kNoHints},
    {"add_clip", "Add media to timeline",
     "Place a media item (or a range of it) on the timeline. Video and audio parts become linked clips on the given tracks. mode overwrite replaces what is there; insert pushes later clips right. Returns the new clip ids.",
     R"json({"type":"object","properties":{"media_id":{"type":"integer"},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"where the clip starts; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"source_in_seconds":{"type":"number","minimum":0},"source_out_seconds":{"type":"number","minimum":0},"video_track":{"type":"string","default":"V1"},"audio_track":{"type":"string","default":"A1"},"mode":{"type":"string","enum":["overwrite","insert"],"default":"overwrite"},"only":{"type":"string","enum":["both","video","audio"],"default":"both"}},"required":["media_id"],"additionalProperties":false})json",
     kNoHints},
    {"move_clips", "Move clips",
     "Move clips in time (delta frames) and/or to other tracks (track_delta: +1 = one track up for video, one down for audio). Linked clips move along unless include_linked is false. A clip that partly overlaps a neighbour gets a transition across the overlap (overlap_transitions) instead of overwriting it.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"delta_frames":{"type":"integer","default":0},"track_delta":{"type":"integer","default":0},"include_linked":{"type":"boolean","default":true},"overlap_transitions":{"type":"boolean","default":true}},"required":["clip_ids"],"additionalProperties":false})json",
     kNoHints},
    {"trim_clip", "Trim clip",
     "Move a clip's start or end edge by delta_frames (positive = later). Normal trim stops at neighbours; ripple shifts later clips. Linked clips with the same edge are trimmed too.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"edge":{"type":"string","enum":["start","end"]},"delta_frames":{"type":"integer"},"ripple":{"type":"boolean","default":false},"include_linked":{"type":"boolean","default":true}},"required":["clip_id","edge","delta_frames"],"additionalProperties":false})json",
     kNoHints},
    {"split_clip", "Split (razor)",
     "Cut a clip in two at a frame. Without clip_id, cuts every clip under that frame on the targeted tracks (Add Edit). Returns the new right-hand clip ids.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"cut position; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"additionalProperties":false})json",
     kNoHints},
    {"delete_clips", "Delete clips",
     "Delete clips (and their linked clips). ripple closes the gaps they leave.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"ripple":{"type":"boolean","default":false},"include_linked":{"type":"boolean","default":true}},"required":["clip_ids"],"additionalProperties":false})json",
     kDestructive},
    {"close_gap", "Close gap",
     "Ripple-delete the empty gap on a track at a frame (later clips move left).",
     R"json({"type":"object","properties":{"track":{"type":"string"},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"required":["track","at"],"additionalProperties":false})json",
     kNoHints},
    {"set_clip_speed", "Speed / duration",
     "Change playback speed (percent; 50 = half speed, 200 = double) and optionally reverse. ripple moves later clips.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"speed_percent":{"type":"number","exclusiveMinimum":0,"maximum":10000},"reverse":{"type":"boolean"},"ripple":{"type":"boolean","default":false},"include_linked":{"type":"boolean","default":true}},"required":["clip_ids"],"additionalProperties":false})json",
     kNoHints},
    {"set_clip_properties", "Clip properties",
     "Rename clips, enable / disable them (disabled clips are not rendered or heard), link or unlink them.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"name":{"type":"string"},"enabled":{"type":"boolean"},"link":{"type":"boolean","description":"true: link these clips together; false: unlink them"}},"required":["clip_ids"],"additionalProperties":false})json",
     kNoHints},
    {"add_effect", "Add effect",
     "Add an effect to a clip by name (see list_effects), e.g. \"Gaussian Blur\", \"Dadaduz Ozare\", \"Gain\". Text and shape clips also take the Graphics styles: \"Drop Shadow\", \"Outer Glow\", \"Outline\", \"Gradient Fill\" and (text only) \"Typewriter\" - animate its Progress from 0 to 100. Returns its index.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"effect":{"type":"string"}},"required":["clip_id","effect"],"additionalProperties":false})json",
     kNoHints},
    {"add_mask", "Add mask",
     "Add a mask to a visual clip: only the inside of the mask is shown (inverted: the outside). shape: ellipse / rectangle (center_x, center_y, width, height in sequence pixels relative to the clip's centre, before Motion), or bezier with points [[x, y], ...] (at least 3, relative to the clip's centre; optional smooth: true rounds the corners). feather softens the edge (pixels). Fine-tune with set_effect_param on the returned effect (\"Mask\": Feather, Expansion, Inverted, Rotation, Scale, Mask Opacity). With limit_effect (an effect index or name, e.g. \"Dadaduz Ozare\") the mask limits that effect instead of cutting the clip: the effect applies only inside it. Returns the effect index.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"shape":{"type":"string","enum":["ellipse","rectangle","bezier"]},"center_x":{"type":"number"},"center_y":{"type":"number"},"width":{"type":"number"},"height":{"type":"number"},"points":{"type":"array","items":{"type":"array","items":{"type":"number"},"minItems":2,"maxItems":2}},"smooth":{"type":"boolean"},"feather":{"type":"number"},"inverted":{"type":"boolean"},"limit_effect":{"type":["integer","string"]}},"required":["clip_id","shape"],"additionalProperties":false})json",
     kNoHints},
    {"track_mask", "Track mask",
     "Track a mask on a video clip so it follows what is inside it (a face, a sign...): from the playhead to the clip's end (forward) or start (backward). Writes keyframes for the mask's Center X/Y (and Rotation / Scale, by the mask's Track Method). Runs in the background; call get_clip to see the keyframes when it is done (a few seconds per second of video).",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"effect":{"type":["integer","string"]},"direction":{"type":"string","enum":["forward","backward"]}},"required":["clip_id"],"additionalProperties":false})json",
     kNoHints},
    {"remove_effect", "Remove effect",
     "Remove an added effect from a clip (by index or name). Built-in Motion / Opacity / Volume cannot be removed.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"effect":{"type":["integer","string"]}},"required":["clip_id","effect"],"additionalProperties":false})json",
     kDestructive},
    {"set_effect_param", "Set effect parameter",
     "Set a parameter of a clip's effect (effect and parameter by name or index). With at_frame (or keyframe: true at the playhead) a keyframe is set there and the parameter becomes animated; otherwise the constant value is set (existing keyframes are kept unless clear_keyframes). Choice parameters take the choice name, colour parameters #RRGGBB. Built-in effects: Motion (Position X/Y are offsets from the frame centre, Scale %, Rotation), Opacity (Opacity %, Blend Mode), Volume (Level dB, Pan).",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"effect":{"type":["integer","string"]},"param":{"type":["integer","string"]},"value":{"type":["number","string"]},"at_frame":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"sequence frame for a keyframe - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"keyframe":{"type":"boolean","default":false},"clear_keyframes":{"type":"boolean","default":false},"enabled":{"type":"boolean","description":"turn the whole effect on / off"}},"required":["clip_id","effect"],"additionalProperties":false})json",
     kNoHints},
    {"set_transform", "Position / scale / rotation / opacity",
     "Convenience for the built-in Motion and Opacity: x / y are the clip centre in sequence pixels (0,0 = top-left of the frame). With at_frame the values become keyframes there.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"x":{"type":"number"},"y":{"type":"number"},"scale_percent":{"type":"number","minimum":0},"rotation_degrees":{"type":"number"},"opacity_percent":{"type":"number","minimum":0,"maximum":100},"at_frame":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"keyframe frame - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"required":["clip_id"],"additionalProperties":false})json",
     kNoHints},
    {"apply_animation_preset", "Animation preset",
     "Apply a ready-made animation (keyframes) to visual clips: fade_in, fade_out, fade_in_out, slide_up, pop_in.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"preset":{"type":"string","enum":["fade_in","fade_out","fade_in_out","slide_up","pop_in"]}},"required":["clip_ids","preset"],"additionalProperties":false})json",
     kNoHints},
    {"add_transition", "Add transition",
     "Add a transition at a clip's start or end. Between two adjacent clips it is centred on the cut. Video: Cross Dissolve, Dip to Black, Dip to White, Wipe, Push; audio: Constant Power, Constant Gain. duration_frames defaults to the preference (1 s).",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"edge":{"type":"string","enum":["start","end"]},"type":{"type":"string","default":"Cross Dissolve"},"duration_frames":{"type":"integer","minimum":1}},"required":["clip_id","edge"],"additionalProperties":false})json",
     kNoHints},
    {"set_transition", "Change transition",
     "Change the type or duration of a transition at a clip's start / end.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"edge":{"type":"string","enum":["start","end"]},"type":{"type":"string"},"duration_frames":{"type":"integer","minimum":1}},"required":["clip_id","edge"],"additionalProperties":false})json",
     kNoHints},
    {"remove_transition", "Remove transition",
     "Remove the transition at a clip's start or end.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"edge":{"type":"string","enum":["start","end"]}},"required":["clip_id","edge"],"additionalProperties":false})json",
     kDestructive},
    {"add_title", "Add title",
     "Add a text (title) clip on the first free video track above V1. x / y: text centre in sequence pixels (default: frame centre).",
     R"json({"type":"object","properties":{"text":{"type":"string"},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"start; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"duration_frames":{"type":"integer","minimum":1},"x":{"type":"number"},"y":{"type":"number"},"font":{"type":"string"},"font_size":{"type":"number","minimum":4},"colour":{"type":"string"},"bold":{"type":"boolean"},"italic":{"type":"boolean"},"align":{"type":"string","enum":["left","center","right"]},"background":{"type":"boolean"},"background_colour":{"type":"string"},"stroke_width":{"type":"number","minimum":0},"stroke_colour":{"type":"string"},"shadow":{"type":"boolean"}},"required":["text"],"additionalProperties":false})json",
     kNoHints},
    {"set_text", "Edit title text / style",
     "Change a text clip's text and style.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"text":{"type":"string"},"font":{"type":"string"},"font_size":{"type":"number","minimum":4},"colour":{"type":"string"},"bold":{"type":"boolean"},"italic":{"type":"boolean"},"align":{"type":"string","enum":["left","center","right"]},"line_spacing":{"type":"number"},"background":{"type":"boolean"},"background_colour":{"type":"string"},"stroke_width":{"type":"number","minimum":0},"stroke_colour":{"type":"string"},"shadow":{"type":"boolean"},"shadow_colour":{"type":"string"}},"required":["clip_id"],"additionalProperties":false})json",
     kNoHints},
    {"add_shape", "Add shape",
     "Add a rectangle, rounded rectangle or ellipse. x / y / width / height in sequence pixels, (x, y) = top-left corner (0,0 = frame top-left).",
     R"json({"type":"object","properties":{"type":{"type":"string","enum":["rectangle","rounded_rectangle","ellipse"]},"x":{"type":"number"},"y":{"type":"number"},"width":{"type":"number","exclusiveMinimum":0},"height":{"type":"number","exclusiveMinimum":0},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"start; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"duration_frames":{"type":"integer","minimum":1},"fill":{"type":"string"},"filled":{"type":"boolean"},"stroke_width":{"type":"number","minimum":0},"stroke_colour":{"type":"string"},"corner":{"type":"number","minimum":0}},"required":["type"],"additionalProperties":false})json",
     kNoHints},
    {"set_shape", "Edit shape",
     "Change a shape clip's type, size, colours, stroke or corner radius.",
     R"json({"type":"object","properties":{"clip_id":{"type":"integer"},"type":{"type":"string","enum":["rectangle","rounded_rectangle","ellipse"]},"width":{"type":"number","exclusiveMinimum":0},"height":{"type":"number","exclusiveMinimum":0},"fill":{"type":"string"},"filled":{"type":"boolean"},"stroke_width":{"type":"number","minimum":0},"stroke_colour":{"type":"string"},"corner":{"type":"number","minimum":0}},"required":["clip_id"],"additionalProperties":false})json",
     kNoHints},
    {"add_color_matte", "Add colour matte",
     "Add a full-frame solid colour clip.",
     R"json({"type":"object","properties":{"colour":{"type":"string","default":"#2060C0"},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"start; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"duration_frames":{"type":"integer","minimum":1}},"additionalProperties":false})json",
     kNoHints},
    {"add_adjustment_layer", "Add adjustment layer",
     "Add an adjustment layer: effects on it apply to every track below it.",
     R"json({"type":"object","properties":{"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"start; default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"duration_frames":{"type":"integer","minimum":1}},"additionalProperties":false})json",
     kNoHints},
    {"add_marker", "Add marker",
     "Add a marker to the sequence (a point, or a range with duration_frames).",
     R"json({"type":"object","properties":{"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"default: playhead - frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"name":{"type":"string"},"comment":{"type":"string"},"duration_frames":{"type":"integer","minimum":0},"colour":{"type":"string"}},"additionalProperties":false})json",
     kNoHints},
    {"update_marker", "Edit marker",
     "Change a marker (index from get_timeline).",
     R"json({"type":"object","properties":{"index":{"type":"integer","minimum":0},"at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"name":{"type":"string"},"comment":{"type":"string"},"duration_frames":{"type":"integer","minimum":0},"colour":{"type":"string"}},"required":["index"],"additionalProperties":false})json",
     kNoHints},
    {"delete_marker", "Delete marker",
     "Delete a marker by index.",
     R"json({"type":"object","properties":{"index":{"type":"integer","minimum":0}},"required":["index"],"additionalProperties":false})json",
     kDestructive},
    {"add_caption", "Add caption",
     "Add a caption (subtitle) from start to end. Captions on the sequence cannot overlap; lines are separated by \\n.",
     R"json({"type":"object","properties":{"start":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"end":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"text":{"type":"string"}},"required":["start","end","text"],"additionalProperties":false})json",
     kNoHints},
    {"update_caption", "Edit caption",
     "Change a caption's text or timing (index from get_timeline).",
     R"json({"type":"object","properties":{"index":{"type":"integer","minimum":0},"text":{"type":"string"},"start":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"end":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"required":["index"],"additionalProperties":false})json",
     kNoHints},
    {"delete_caption", "Delete caption",
     "Delete a caption by index.",
     R"json({"type":"object","properties":{"index":{"type":"integer","minimum":0}},"required":["index"],"additionalProperties":false})json",
     kDestructive},
    {"import_captions", "Import captions",
     "Import an .srt or .vtt file as the sequence's captions.",
     R"json({"type":"object","properties":{"path":{"type":"string"}},"required":["path"],"additionalProperties":false})json",
     kNoHints},
    {"export_captions", "Export captions",
     "Write the captions to an .srt or .vtt file.",
     R"json({"type":"object","properties":{"path":{"type":"string"}},"required":["path"],"additionalProperties":false})json",
     kNoHints},
    {"set_playhead", "Move playhead",
     "Move the playhead (the Program monitor shows that frame).",
     R"json({"type":"object","properties":{"frame":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"required":["frame"],"additionalProperties":false})json",
     kNoHints},
    {"playback", "Play / stop",
     "Start or stop playback in Ardel (play: from the playhead; optional rate, e.g. 2 or -1).",
     R"json({"type":"object","properties":{"action":{"type":"string","enum":["play","stop"]}},"required":["action"],"additionalProperties":false})json",
     kNoHints},
    {"set_in_out", "In / out points",
     "Set or clear the sequence in / out points (used by export range in_out).",
     R"json({"type":"object","properties":{"in":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"out":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"clear":{"type":"boolean","default":false}},"additionalProperties":false})json",
     kNoHints},
    {"select_clips", "Select clips",
     "Select clips in Ardel's timeline (to show them to the user; Effect Controls shows the first).",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"}}},"required":["clip_ids"],"additionalProperties":false})json",
     kNoHints},
    {"undo", "Undo / redo",
     "Undo (or redo) the last steps. Every tool edit is one step.",
     R"json({"type":"object","properties":{"steps":{"type":"integer","minimum":1,"default":1},"redo":{"type":"boolean","default":false}},"additionalProperties":false})json",
     kNoHints},
    {"export_video", "Export",
     "Queue an export of the active sequence (runs in the background; poll get_export_status). Formats: h264_mp4, h264_mov, hevc_mp4, prores_422, prores_4444, hevc10_mov, wav, gif, png_sequence. range: all, in_out, or from/to frames.",
     R"json({"type":"object","properties":{"path":{"type":"string","description":"absolute output path"},"format":{"type":"string","enum":["h264_mp4","h264_mov","hevc_mp4","prores_422","prores_4444","hevc10_mov","wav","gif","png_sequence"],"default":"h264_mp4"},"width":{"type":"integer"},"height":{"type":"integer"},"range":{"type":"string","enum":["all","in_out"],"default":"all"},"from":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"to":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""},"video_bitrate_mbps":{"type":"number","exclusiveMinimum":0},"include_audio":{"type":"boolean","default":true},"captions":{"type":"string","enum":["burn_in","sidecar","none"],"default":"burn_in"},"normalize_lufs":{"type":"number","maximum":0}},"required":["path"],"additionalProperties":false})json",
     kNoHints},
    {"get_export_status", "Export status",
     "Status of the export queue: each item's output, state (waiting, running, done, failed, cancelled), progress and message.",
     R"json({"type":"object","properties":{},"additionalProperties":false})json",
     kReadOnly},
    {"cancel_export", "Cancel export",
     "Cancel a waiting or running export (queue index).",
     R"json({"type":"object","properties":{"index":{"type":"integer","minimum":0}},"required":["index"],"additionalProperties":false})json",
     kDestructive},
    {"list_voices", "List voices",
     "List the text-to-speech voices available for generate_speech (ElevenLabs). language: ISO 639-1 code to filter by (default: the configured language, usually \"tr\"); search: part of a name or description. Returns id, name, language and description of each voice.",
     R"json({"type":"object","properties":{"language":{"type":"string"},"search":{"type":"string"}},"additionalProperties":false})json",
     kReadOnly | kBackground},
    {"generate_speech", "Generate speech (voice-over)",
     "Turn text into a spoken voice-over (ElevenLabs; Turkish by default) and import it as an audio file. Returns the media id, its duration and caption segments (start / end in seconds from the start of the audio, text) cut at sentence ends: place the audio with add_clip, then add captions with add_caption at clip start + segment time, or pass captions_at to add them directly. voice_id: from list_voices (default: the voice chosen in AI Settings). Keep one call per scene or paragraph so the audio can be timed against pictures. Costs characters on the user's ElevenLabs account.",
     R"json({"type":"object","properties":{"text":{"type":"string","minLength":1},"voice_id":{"type":"string"},"name":{"type":"string","description":"file name without extension"},"captions_at":{"oneOf":[{"type":"integer"},{"type":"string"}],"description":"frame number (integer, sequence frames) or timecode string \"HH:MM:SS:FF\""}},"required":["text"],"additionalProperties":false})json",
     kBackground},
    {"generate_image", "Generate image",
     "Create a picture from a text prompt (the image model chosen in AI Settings) and import it as a still. Returns the media id: place it with add_clip (a still can have any duration). aspect: 16:9, 9:16, 1:1, 4:3 or 3:4 (default: the sequence's). transparent: true for a picture with a transparent background (logos, overlays). Describe subject, setting, light, style and framing in the prompt; keep a consistent style sentence across the pictures of one video. Costs money on the user's account: generate what the video needs, not variations.",
     R"json({"type":"object","properties":{"prompt":{"type":"string","minLength":1},"aspect":{"type":"string","enum":["16:9","9:16","1:1","4:3","3:4"]},"transparent":{"type":"boolean","default":false},"name":{"type":"string","description":"file name without extension"}},"required":["prompt"],"additionalProperties":false})json",
     kBackground},
    {"generate_video", "Generate video clip",
     "Create a short video clip (3 to 15 seconds, no dialogue needed) from a text prompt with Google's video model, optionally starting from a picture (image_media_id: a still in the project, e.g. one made with generate_image, which keeps the look consistent). aspect: 16:9 or 9:16. Slow (can take minutes) and the most expensive generation: use it for the shots that need real motion, and use stills with Motion keyframes (slow zoom / pan) for the rest. Returns the media id.",
     R"json({"type":"object","properties":{"prompt":{"type":"string","minLength":1},"image_media_id":{"type":"integer"},"aspect":{"type":"string","enum":["16:9","9:16"]},"seconds":{"type":"integer","minimum":3,"maximum":15,"default":8},"name":{"type":"string"}},"required":["prompt"],"additionalProperties":false})json",
     kBackground},
    {"essential_sound", "Zezedazad Odido",
     "Zezedazad Odido for audio clips: set the audio type (dialogue, music, sfx, ambience, none) and the repair / clarity controls, each 0..10 (0 = off): reduce_noise (DeNoise), reduce_rumble (low cut), de_ess, dynamics (compressor), enhance_speech (presence EQ); dehum: 0, 50 or 60 Hz. The controls add ordinary effects (DeNoise, Parametric EQ, DeEsser, Dynamics) you can fine-tune with set_effect_param. auto_match: true sets each clip's Gain so its loudness matches its type's target (dialogue -23, music -25, sfx -21, ambience -30 LUFS; measured over the clip). Linked clips are included. Returns each clip's type and control values.",
     R"json({"type":"object","properties":{"clip_ids":{"type":"array","items":{"type":"integer"},"minItems":1},"audio_type":{"type":"string","enum":["dialogue","music","sfx","ambience","none"]},"reduce_noise":{"type":"number","minimum":0,"maximum":10},"reduce_rumble":{"type":"number","minimum":0,"maximum":10},"de_ess":{"type":"number","minimum":0,"maximum":10},"dynamics":{"type":"number","minimum":0,"maximum":10},"enhance_speech":{"type":"number","minimum":0,"maximum":10},"dehum":{"type":"integer","enum":[0,50,60]},"auto_match":{"type":"boolean"}},"required":["clip_ids"],"additionalProperties":false})json",
     kNoHints},
    {"generate_ducking", "Generate ducking keyframes",
     "Auto-ducking (Zezedazad Odido > Music > Ducking > Generate Keyframes): lowers music clips' Volume wherever clips of the duck_against types have sound. music_clip_ids: the music clips (default: every clip of audio type music; set types with essential_sound). sensitivity 0..10 (higher: quieter sounds count too), reduce_db (how far the music drops), fade_ms (ramp down / up). Replaces existing Volume keyframes on those clips. Returns the clips changed and the regions found (sequence frames).",
     R"json({"type":"object","properties":{"music_clip_ids":{"type":"array","items":{"type":"integer"}},"duck_against":{"type":"array","items":{"type":"string","enum":["dialogue","sfx","ambience"]},"default":["dialogue"]},"sensitivity":{"type":"number","minimum":0,"maximum":10,"default":6},"reduce_db":{"type":"number","minimum":0,"maximum":60,"default":18},"fade_ms":{"type":"number","minimum":0,"maximum":5000,"default":800}},"additionalProperties":false})json",
     kNoHints},
}};
// clang-format on

morvel::Var schema(std::string_view text) {
    // The schema texts are raw string literals, so the compiler leaves their backslashes alone and
    // the JSON parser resolves them: \"HH:MM:SS:FF\" in a description reaches this call with its
    // backslashes and comes out of it with plain quotes. An unescaped quote inside a description
    // would end the JSON string early and fail here. Clients are promised the key order as
    // written, so that order has to survive the trip through the Var; sorting or rebuilding the
    // object on the way would change what is published.
    morvel::Result<morvel::Var> parsed = morvel::JSON::parse(text);
    // The texts are constants in the table above, so a failure here means an entry was edited into
    // malformed JSON, not that a client sent something wrong. Throwing makes the mistake show up
    // at registration instead of at the first use of the tool. The message carries the whole
    // schema text, since the helper is not told which tool it is working for. The explicit
    // std::string is needed because a string_view cannot be appended to a literal.
    if (parsed.failed())
        throw std::runtime_error("bad schema: " + std::string(text));
    // Reached only after the failure test, so there is a parsed value to hand out. The local
    // result is used for nothing else afterwards, which is why its value may be taken from it.
    return parsed.takeValue();
}

}  // namespace

// Gives a read-only view of the table without copying it. The array is a constexpr object at
// namespace scope and so lives as long as the program: callers may keep the span, and there is
// nothing for them to free. The view covers the full 62 entries, including names that a ToolTable
// lists as left out, so it tells what is in the catalogue and not what a particular server has
// registered.
std::span<const CatalogueEntry> toolCatalogue() noexcept {
    // The array converts to the span by itself and its length comes from the array type, so a
    // changed entry count needs no edit here. Nothing is allocated or parsed on this path, which
    // fits the noexcept; the schemas are still plain text at this point and become JSON only
    // during registration.
    return kCatalogue;
}

// Builds the default answer to two questions registerArdelTools asks about a catalogue name: which
// groups may supply its handler, and whether it may go without one. A new tool handled by one of
// these groups needs no change here, only its catalogue entry and an answer from that group. A new
// group has to be added to the list, otherwise its names find no handler and registration throws,
// unless they are also listed as left out.
ToolTable toolLayerTable() {
    // A fresh table for each call, so a caller that changes its copy does not affect what the next
    // caller gets.
    ToolTable table;
    // Each group answers for its own names, so their order does not matter.
    table.groups = {
        readingToolHandler,
        // project, media, sequence, track and clip tools
        projectToolHandler,
        clipToolHandler,
        // effects, masks, transforms, transitions, titles and shapes
        effectToolHandler,
        transitionToolHandler,
        titleAndShapeToolHandler,
        // markers, captions and generator clips; transport, selection, undo and export; sound
        generatorToolHandler,
        markerToolHandler,
        captionToolHandler,
        transportToolHandler,
        soundToolHandler,
    };
    // These names are allowed to have no handler: registration passes over them quietly where
    // another name without a handler would stop it. The list is looked at only after the groups
    // have been asked. If a caller adds a group that does answer for one of these names, the tool
    // is therefore registered as usual, even with the name still in this list. Putting an ordinary
    // tool's name here would hide a lost handler, as the tool would just be missing from the
    // server.
    table.leftOut.assign(std::begin(kGenerationToolNames), std::end(kGenerationToolNames));
    // Returned by value, so the caller owns the table and can add a group or change the left-out
    // names before passing it to registerArdelTools, which takes it as const and does not alter
    // it.
    return table;
}

// Joins the catalogue with the handlers and gives the server one Tool for each entry that has
// both. The match is made by name alone and in one direction, from the catalogue to the groups: an
// entry without a handler is detected, but a handler whose name has no entry is never asked for
// and goes unnoticed. Throws std::runtime_error on an entry that nobody answers for or on a schema
// that does not parse. The throw comes out of the middle of the loop, so the tools of earlier
// entries have already been added to the server by then.
void registerArdelTools(Server& server, Editor& editor, const ToolTable& table) {
    // Tools reach the server in the order of the table. The array's size is written out as 62, so
    // it has to be raised along with a new entry, or the table does not compile. Removing an entry
    // without lowering the number does compile, but leaves a blank entry at the end that this loop
    // would visit too. Names are not checked for duplicates here: two entries with the same name
    // would get their handler from the same group and both be passed to addTool.
    for (const CatalogueEntry& entry : kCatalogue) {
        // Declared inside the loop so that it starts empty for each entry. Kept outside, it could
        // still hold something from the previous tool, and with an empty group list the test below
        // would then take that for an answer.
        ToolHandler handler;
        // A group shows that a name is not its own by returning an empty handler, and the first
        // one that returns a filled handler wins. The assignment in the condition both stores the
        // answer and tests it. The break is essential: without it the next group would overwrite
        // the found handler with its own empty answer. For get_project, a filled answer from
        // readingToolHandler ends the search at the first group; a name that nobody knows runs
        // through the whole list and leaves the handler empty.
        for (const ToolGroup group : table.groups)
            if ((handler = group(entry.name, editor)))
                break;
        // Empty here means that every group in the table was asked and none knew the name, or that
        // the table has no groups at all. Only then does the left-out list matter.
        if (!handler) {
            // An exact comparison of the whole name, so a left-out name must be spelled as in the
            // catalogue. The list is searched from start to end, which costs little as it happens
            // only for entries without a handler, once per registration. Skipping happens before
            // the schema is parsed: a malformed schema of a left-out tool is not reported by this
            // run, but appears as soon as some table supplies a handler for it.
            if (std::find(table.leftOut.begin(), table.leftOut.end(), entry.name) != table.leftOut.end())
                continue;
            // Stops the registration instead of publishing a tool that could not be called. The
            // usual causes are a name changed in the catalogue but not in its group, or the
            // reverse, and a group missing from the table. The message names the entry, so the two
            // spellings can be compared.
            throw std::runtime_error("no handler for the catalogue's tool " + std::string(entry.name));
        }
        // Built only once a handler is certain, and new for each entry, so no field of one tool
        // carries over to the next.
        Tool tool;
        // The name is the key that holds the layer together: the groups recognise it, the left-out
        // list is matched against it and clients see it. Descriptions of other tools mention names
        // as well, for instance generate_speech sends the client on to add_clip and add_caption,
        // and list_voices speaks of generate_speech. Renaming an entry therefore means changing
        // its group and those texts too.
        tool.name = entry.name;
        // For display only as far as this function goes: no lookup here uses the title, so it can
        // be reworded without touching a handler.
        tool.title = entry.title;
        // Unlike the schemas, descriptions are ordinary string literals, so the compiler resolves
        // their escapes. In add_caption the source has two backslashes before the n, and the
        // client reads one backslash followed by n instead of a line break. With a single
        // backslash in the source, a real line break would be published.
        tool.description = entry.description;
        // Parsed once per tool, at registration. The defaults and limits in a schema are only
        // passed on here and are not tied to the handlers' own values: readers such as argInt
        // return the fallback their caller gives them when an argument is missing. The default of
        // 960 for render_frame's width is an example: changing it in the schema alters what
        // clients are told, while a fallback written in a handler stays as it is, so the two have
        // to be changed together.
        tool.inputSchema = schema(entry.schema);
        // The hints are bits that an entry can combine, so each one is tested by masking and not
        // by comparing the whole value. list_voices shows why: it carries kReadOnly | kBackground,
        // and a comparison with either constant alone would miss it. In this table the background
        // bit is set for list_voices, generate_speech, generate_image and generate_video.
        tool.background = (entry.hints & kBackground) != 0;
        // Taken from the table as declared; nothing here checks that the handler really leaves the
        // project unchanged. An entry whose handler starts to edit something has to lose this hint
        // by hand.
        tool.readOnly = (entry.hints & kReadOnly) != 0;
        // Independent of the read-only bit, and nothing here rejects an entry that has both, so
        // keeping the two apart is up to the table. The entries marked this way remove or replace
        // something, for instance delete_clips, new_project and cancel_export. An edit such as
        // move_clips is neither read-only nor destructive, and so has both flags false.
        tool.destructive = (entry.hints & kDestructive) != 0;
        // Derived, not stored in the catalogue, and it has to follow the two assignments it reads.
        // Only tools that read and do not run in the background count as repeatable: get_timeline
        // gives true, list_voices gives true && !true and so false, and generate_image is false
        // already because it is not read-only. An editing tool is never marked idempotent here,
        // even where a second identical call would change nothing, as with set_playhead to a fixed
        // frame.
        tool.idempotent = tool.readOnly && !tool.background;
        // The handler can be moved because this pass does not use it again and the next pass
        // declares a new one. The move has to stay below the emptiness test above, which needs the
        // handler still in place.
        tool.handler = std::move(handler);
        // Comes last because the tool is given away here: a field set after this line would change
        // only the local object, which is in a moved-from state and about to be destroyed, and not
        // what the server was given.
        server.addTool(std::move(tool));
    }
}

}  // namespace ardel::mcp
