// A small hand-made stage for whole-program runs: a corridor 12 cells long (x) and 3 wide
// inside its stone walls, lit by one lamp at (300, 150), the first player's start at (190, 150)
// and the given actor nodes (whole <node .../> lines, puids below 10) inside it.
#pragma once

#include <string>

namespace corridor_stage {

inline std::string CorridorStage(const std::string& name, const std::string& actors) {
    std::string cells, walls;
    int puid = 10;
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 12; x++) {
            cells += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                     "\" type=\"dungeon-flagstones\" />\n";
        }
    }
    auto wall = [&](int x, int y) {
        walls += " <node puid=\"" + std::to_string(puid++) + "\" type=\"actors/walls/stone-wall.xml\" x=\"" +
                 std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" />\n";
    };
    for (int x = 0; x < 12; x++) {
        wall(30 + 60 * x, 30);
        wall(30 + 60 * x, 270);
    }
    for (int y : {90, 150, 210}) {
        wall(30, y);
        wall(690, y);
    }
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
           " <node id=\"cells_width\" value=\"12\" />\n <node id=\"cells_height\" value=\"5\" />\n"
           " <node id=\"ambient_light\" r=\"0.42\" g=\"0.38\" b=\"0.36\" />\n"
           " <node id=\"name\" value=\"" +
           name + "\" />\n <node id=\"next_puid\" value=\"" + std::to_string(puid) +
           "\" />\n <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n" + cells +
           "</array>\n<array id=\"LIGHT\">\n <node id=\"lamp\" puid=\"4\" x=\"300\" y=\"150\" z=\"-120\" type=\"POINT\" "
           "radius=\"400\" color_r=\"1.0\" color_g=\"0.72\" color_b=\"0.45\" intensity=\"1.0\" />\n</array>\n"
           "<array id=\"MARKER\">\n <node id=\"player_marker_0\" puid=\"2\" x=\"190\" y=\"150\" />\n</array>\n"
           "<array id=\"ACTOR\">\n" +
           actors + walls + "</array>\n</root>\n";
}

}  // namespace corridor_stage
