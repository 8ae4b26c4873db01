// The XML comment of an MDF 4 channel: its plain comment, axis monotony and raster.
#pragma once

#include <string>

namespace tarvex {

// Monotony code of the axis_monotony element (0 when none matched). A text that is not
// well-formed XML gives 0 and leaves the outputs unchanged; outputs of absent elements stay.
int ParseChannelCommentXml(const std::u16string& xml, double& raster, double& minimum, double& maximum,
                           std::u16string& comment);

}  // namespace tarvex
