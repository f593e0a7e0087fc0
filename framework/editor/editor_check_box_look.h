// The look of the check boxes the editor's selectors make for their entries (the token and tag
// selectors): the shared check box template they inherit has no box of its own, so each gets
// the editor's box and tick and its small font, and a ticked entry reads at a glance.
#pragma once

class UIComp;

void GiveEditorBoxLook(UIComp* comp);
