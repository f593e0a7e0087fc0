// The sound source palette of the stage editor: an entry without a sound scape, then every sound
// scape file under "sound-scapes/", each on an item button with the sound-source icon. Pressing
// one places a new sound source playing that scape.
#pragma once

#include <memory>

#include "framework/editor/editor_palette_template.h"
#include "framework/stage/objects/so_sound_source.h"

// Stage objects are not copied by value, so the entries of a page share their template source,
// which never enters a stage.
using EditorSoundSourceTemplate = std::shared_ptr<SOSoundSource>;

class EditorSoundSourcePalette : public EditorPaletteTemplate<EditorSoundSourceTemplate, SOSoundSource*> {
public:
    // The folder searched for sound scapes, with subfolders.
    static constexpr const char* kSoundScapeFolder = "sound-scapes/";

    EditorSoundSourcePalette();

    // A sound source of the selected entry's scape under the pointer; null without an entry or stage.
    StageObject* CreateStageObject() override;
    void SetPlacedObject(StageObject* object) override;
    StageObject* GetPlacedObject() const override;
    void PopulateEntries() override;
    void DrawEntry(Entry* entry, UIComp* button) override;

    // The button text: the scape's name without its folder, "(empty)" without a scape.
    static String LabelOf(const Entry& entry);
};

// The sound source palette of one editor screen, made anew for each set-up of that screen; kept
// until the program exits.
EditorPalette* MakeStageEditorSoundSourcePalette(const void* editor);
