// The checks a layout or prefab stage must pass before it is saved, so that the level generator
// can use it: the player markers, the exits and the revenge target of a layout, the treasure
// markers' view, and the detailing, prefab-location and enemy markers against each other and the
// obstacles. The first failure is shown in the editor popup "Stage Validation Fail"; a failure
// about one object also selects it in the stage editor, shows it in the inspector and turns the
// stage camera towards it. Main thread only.
#pragma once

class Stage;
class StageObject;

class StageValidation {
public:
    static constexpr const char* kFailTitle = "Stage Validation Fail";

    // What a save to a path is checked as.
    enum Kind { kNotValidated = 0, kLayout = 1, kPrefab = 2 };
    // No path: not validated. A path containing "layouts/" is a layout; otherwise one containing
    // "prefabs/" but not "stages/prefabs/" is a prefab; any other path is not validated.
    static Kind GetKindForPath(const char* path);

    // Whether the level generator finds a revenge-target placement on the stage. The game's
    // enemy placement gives it; the framework alone has none, and the check is then skipped.
    using RevengeTargetFinder = bool (*)(Stage* stage);

    // The check the path's kind asks for; true for a path that is not validated.
    static bool ValidateForSave(Stage* stage, const char* path, RevengeTargetFinder finder);

    // Every check takes the stage (null is valid) and returns true when it passes; a failure
    // is shown before false is returned, and the first one ends the check.
    // The layout: initialised; not a boss layout ("layout_class" "BOSS"): a revenge target and
    // at least three exit interactions; the four player markers; then the treasure markers in
    // layout mode and the marker placement.
    static bool ValidateLayout(Stage* stage, RevengeTargetFinder finder);
    // The treasure markers in prefab mode, then the marker placement.
    static bool ValidatePrefab(Stage* stage);
    // Every "treasure" marker: in layout mode the ground 32 and 64 units ahead; in both modes no
    // static, solid obstacle within 60 units ahead (a sphere of radius 20 swept there).
    static bool ValidateTreasureMarkers(Stage* stage, bool prefab_mode);
    // The detailing markers against obstacles, neighbouring prefab locations against each other
    // and obstacles, every enemy location against the stage border, the prefab locations, the
    // detailing markers and obstacles; at least one detailing marker unless "prefab_class" is
    // "BOSS".
    static bool ValidateMarkerPlacement(Stage* stage);

    // The popup with the message, then the object becomes the stage editor's selection alone
    // (shown in its inspector) and the stage camera turns towards it from where it stands; the
    // editor camera's focus becomes the camera's eye point.
    static void ReportFailure(StageObject* object, const char* message);
    // The popup alone, for failures of the whole stage.
    static void ShowFailure(const char* message);
};
