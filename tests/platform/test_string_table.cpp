/*
 * Checks that no string id is defined twice and that an unknown id gives an empty text instead of
 * a failure.
 */
#include <gtest/gtest.h>

#include "platform/string_table.h"

TEST(StringTable, LooksUpTextsByIdAndHasNoDuplicates)
{
    EXPECT_EQ(plat::DuplicateStringId(), 0u) << "an id stands twice in resources/strings";
    EXPECT_GT(plat::StringCount(), 0u);
    EXPECT_EQ(plat::LoadString(AFX_IDS_APP_TITLE), "QUMO ZLR");
    EXPECT_TRUE(plat::HasString(AFX_IDS_APP_TITLE));
    EXPECT_FALSE(plat::HasString(0xFFFFFFFFu));
    EXPECT_EQ(plat::LoadString(0xFFFFFFFFu), "");
}
