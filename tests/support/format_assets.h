#pragma once
// Stand-ins for the sparkle's and the activity layers' pictures and sounds,
// written only where the search roots do not already find a file, so the
// generated asset tree wins wherever it has one.

#include <string>
#include <vector>

#include "tests/support/game_assets.h"

namespace formattest {

/// The star pictures, the sparkle sounds, the end sound and the five spoken instructions.
void writeFormatStandIns(const gametest::GameAssets& assets);

/// Names of the stand-ins written by the last writeFormatStandIns (empty when the asset tree had them all).
const std::vector<std::string>& writtenFormatStandIns();

}  // namespace formattest
