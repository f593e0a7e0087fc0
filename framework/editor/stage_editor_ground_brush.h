// The stage editor's ground tile brush: the brush script that sets ground tiles, the span and
// height fields, painting, erasing, flood fill and the brush previews.
#pragma once

class EditorStageGroundTileBrush {
public:
};
