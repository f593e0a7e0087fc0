// The profile copy that travels with an issue report: the platform player id is left out, the
// rest of the profile and its binary values are kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/binary_container.h"
#include "game/flow/issue_reporter_hooks.h"
#include "tests/engine/data/file_system_test_support.h"

namespace {

class IssueReporterProfileCopyTest : public fs_test::FileSystemTest {};

std::string SegmentText(const BinaryContainer& container, const char* name) {
    const BinaryContainerSegment* segment = container.FindSegment(name);
    if (!segment || !segment->data) return "(none)";
    return std::string(reinterpret_cast<const char*>(segment->data), static_cast<size_t>(segment->data_size));
}

TEST_F(IssueReporterProfileCopyTest, ThePlatformPlayerIdIsLeftOut) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"GAME_CENTER\">\n"
        " <node id=\"profile\" uid=\"G:1234567\" name=\"keep\" />\n</array>\n"
        "<array id=\"STATS\">\n <node id=\"kills\" int=\"7\" />\n</array>\n</root>\n";
    const std::string bin = std::string("\x01\x00\x02", 3);
    BinaryContainer packed;
    ASSERT_NE(nullptr, packed.AddSegment("xml", xml.data(), static_cast<int32_t>(xml.size()), true));
    ASSERT_NE(nullptr, packed.AddSegment("bin", bin.data(), static_cast<int32_t>(bin.size()), true));
    BinaryContainer* copy = MakeReportProfileCopy(packed);
    ASSERT_NE(nullptr, copy);
    const std::string text = SegmentText(*copy, "xml");
    EXPECT_EQ(std::string::npos, text.find("G:1234567")) << text;
    EXPECT_EQ(std::string::npos, text.find("uid")) << text;
    EXPECT_NE(std::string::npos, text.find("keep")) << text;
    EXPECT_NE(std::string::npos, text.find("kills")) << text;
    EXPECT_EQ(bin, SegmentText(*copy, "bin"));
    delete copy;

    // Without a readable profile text there is nothing to send.
    BinaryContainer empty;
    EXPECT_EQ(nullptr, MakeReportProfileCopy(empty));
}

}  // namespace
