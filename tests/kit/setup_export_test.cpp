// The export-format record and what its indices stand for.
#include <gtest/gtest.h>

#include "kit/setup_export.h"

namespace kit {
namespace {

TEST(SetupExportTest, StoredIndicesRoundTripAsIntegers) {
    const SetupExport chosen{1, 2, 1, 1};
    const store::Dictionary record = setupExportRecord(chosen);
    ASSERT_EQ(record.size(), 4u);
    for (const auto& [key, value] : record) EXPECT_TRUE(value.is<int64_t>()) << key;
    EXPECT_EQ(readSetupExport(store::Value(record)), chosen);
}

TEST(SetupExportTest, MissingOrForeignRecordsReadAsNoneOrIndexZero) {
    EXPECT_FALSE(readSetupExport(std::nullopt));
    EXPECT_FALSE(readSetupExport(store::Value("decimal")));
    // A member that is missing or not a number reads 0; a float reads by its integer part.
    const store::Dictionary partial{{"decimal", store::Value(1.0f)}, {"separator", store::Value("x")}};
    EXPECT_EQ(readSetupExport(store::Value(partial)), (SetupExport{1, 0, 0, 0}));
}

TEST(SetupExportTest, IndicesMapToTheirTextsAndUnknownOnesToTheFirst) {
    struct Case {
        int index;
        const char *decimal, *separator, *enclosure, *extension;
    } cases[] = {
        {0, ".", ",", "", ".csv"},   {1, ",", ";", "\"", ".txt"}, {2, ".", "\t", "", ".csv"},
        {3, ".", ",", "", ".csv"},   {-1, ".", ",", "", ".csv"},  {1 << 30, ".", ",", "", ".csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(exportDecimalMark(c.index), c.decimal);
        EXPECT_EQ(exportSeparator(c.index), c.separator);
        EXPECT_EQ(exportEnclosure(c.index), c.enclosure);
        EXPECT_EQ(exportExtension(c.index), c.extension);
    }
    // A huge stored number stays outside every table instead of wrapping into one.
    const store::Dictionary huge{{"decimal", store::Value(int64_t{4294967297})}};
    EXPECT_EQ(exportDecimalMark(readSetupExport(store::Value(huge))->decimal), ".");
}

}  // namespace
}  // namespace kit
