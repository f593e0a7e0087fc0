// The screen manager's value and text readers on list boxes and drop-down lists: the selected
// line's id or text, an empty id when nothing is selected.
#include <gtest/gtest.h>

#include <string>

#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"

namespace screen_manager_list_values_test {

std::string ValueOf(const UIComp* comp) {
    return ScreenManager::Instance().GetCompValueAsString(comp, "dflt").c_str();
}
std::string TextOf(const UIComp* comp) { return ScreenManager::Instance().GetCompText(comp, "dflt").c_str(); }

TEST(ScreenManagerListValues, SelectedLineOfListBoxesAndDropDownLists) {
    UICompListbox list;
    list.AddLine(nullptr, "first");
    list.AddLine(nullptr, "second");
    list.SetLineId(1, "id2");
    list.SetSelectedIndex(1);
    EXPECT_EQ("id2", ValueOf(&list));
    EXPECT_EQ("dflt", TextOf(&list));
    list.ClearSelection();
    EXPECT_EQ("", ValueOf(&list));

    UICompDropDownList drop;
    drop.AddLine("a", "Alpha");
    drop.AddLine("b", "Beta");
    drop.SetSelectedIndex(1);
    EXPECT_EQ("b", ValueOf(&drop));
    EXPECT_EQ("Beta", TextOf(&drop));
    drop.selected_line_index = -1;
    EXPECT_EQ("", ValueOf(&drop));
    EXPECT_EQ("dflt", TextOf(&drop));
}

}  // namespace screen_manager_list_values_test
