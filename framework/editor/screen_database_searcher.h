// The developer screen "DatabaseSearcher": lists which of the loaded XML and CSV databases
// mention a typed text, in their file names or any key or value inside them (case-sensitive,
// never in comments, which are not part of a database). It can first load every XML file of the
// resources as a database, and opens a found database's file with the system.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_list_filter.h"
#include "framework/screens/screen.h"

class DMDatabase;
struct dr_event_t;

// Whether the text occurs, as typed, in the database's file name, an array attribute's key or
// value or a node value's key or value. An empty or null text matches every database.
bool DatabaseMentions(const DMDatabase* database, const char* text);

// UI file "editor/ui/DatabaseSearcher.xml": the edit box "Filter", the list box "DatabaseList"
// (line id and text the database's file name), the text "NumberOfFiles", the buttons "Help",
// "OpenInTextEditor", "LoadAllDatabases", "Back" and the backdrop "fader".
class ScreenDatabaseSearcher : public Screen {
public:
    static constexpr const char* kName = "DatabaseSearcher";
    static constexpr const char* kHelpTitle = "About Database Searcher";
    static constexpr const char* kHelpText =
        "A tool which can be used to find references to strings in databases. Matches the database names and all "
        "keys and values inside. Does not match any comments.";

    ScreenDatabaseSearcher();
    ~ScreenDatabaseSearcher() override = default;

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;

    // The program's databases as they are now, in their order.
    void TakeSnapshot();
    // The lines of the snapshot's databases that mention the filter.
    void RebuildList();
    // Every XML file of the resources read as a database (unless already loaded), then a new
    // snapshot and list.
    void LoadAllDatabases();

    // ---- Fields, in order. ----
    Array<DMDatabase*> databases;  // not owned
    EditorListFilter filter{EditorListMatch::kExact};
};
