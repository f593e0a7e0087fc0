// The UI texts the timeline's tests load: empty templates, the transition screen's fader and a
// target screen's box.
#pragma once

#define TIMELINE_TEST_PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

namespace timeline_test_ui {

const char* const kTemplates = TIMELINE_TEST_PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kTransitionUI = TIMELINE_TEST_PROLOG
    "<root><array id=\"COMPONENTS\"><node name=\"fader\" type=\"RECTANGLE\" /></array></root>";
const char* const kScreenUI = TIMELINE_TEST_PROLOG
    "<root><array id=\"COMPONENTS\"><node name=\"box\" type=\"RECTANGLE\" /></array></root>";

}  // namespace timeline_test_ui
