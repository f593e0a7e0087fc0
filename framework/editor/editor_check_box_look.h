// The look of the check boxes the editor's selectors make for their entries (the token and tag
// selectors): the shared check box template they inherit has no box of its own, so each gets
// the editor's box and tick and its small font, and a ticked entry reads at a glance. The
// editors' own rows (particle and key-value) dress their boxes the same way.
#pragma once

class UIComp;

void GiveEditorBoxLook(UIComp* comp, const char* text_scale = "0.8");
