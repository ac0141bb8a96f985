// The number reader: the input is a text handed in as dtNumber and
// dtStandard. Both readings must agree with the reference reader, which
// follows the notation's rules on its own.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"

using namespace tolvane;
using namespace tolvane::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SqlValue value(text);
    const std::optional<std::string> general = TryRender(value, dtNumber, false);
    const std::optional<std::string> standard = TryRender(value, dtStandard, false);
    if (text.empty()) {
        Check(general == "" && standard == "", "the empty text renders as something");
        return 0;
    }
    Check(general == ReferenceGeneral(text), "dtNumber reads the text differently", text);
    Check(general.has_value() == standard.has_value(), "dtStandard reads the text differently",
          text);
    if (!general) return 0;
    Check(IsGeneralNumber(*general), "dtNumber is no plain decimal", *general);
    Check(general->size() <= text.size() + 330, "dtNumber grows beyond its bound", text);
    Check(IsStandardNumber(*standard), "dtStandard has the wrong shape", *standard);
    Check(*standard == StandardOf(*general), "dtStandard is not dtNumber rounded", *standard);
    Check(standard->size() <= 420, "dtStandard grows beyond its bound", text);
    Check(TryRender(SqlValue(*general), dtNumber, false) == general,
          "dtNumber output does not read back", *general);
    return 0;
}
