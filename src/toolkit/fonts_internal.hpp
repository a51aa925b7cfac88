#pragma once
// Internal to the toolkit: the frame runners' side of the font set.
namespace morvane::toolkit::detail {

// A new ImGui context is current: nothing of the old atlas is kept, and the default font set
// applies until set_fonts is called.
void fonts_attach_context();
// Before a frame: bakes into the current context's atlas what the font set and the sizes asked
// for need. True when the atlas was rebuilt since the last call, here or by bake_fonts (the
// renderer must upload it again).
bool fonts_prepare_frame();
// The default size and the preloaded ones are wanted (the set is the default one when none was given).
void want_what_every_frame_needs();
// A frame asked for a font not baked yet: the next frame should come at once.
bool fonts_pending();

}  // namespace morvane::toolkit::detail
