// Export and import of single experiments (".pwe" files of the laboratory's export format).

#include "game/simulation/zor_game.h"

// Stand-ins until the export and import land.
void CZORGame::ExportExperiment(const char* /*path*/, const char* /*key*/) {}

void CZORGame::ImportExperiment(const char* /*path*/, const char* /*key*/) {}
