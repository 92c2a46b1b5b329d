// RIFF chunk files: exact layout with pad bytes, and the reader's results 0 to 4 on crafted
// files, including sizes that would underflow or run past the form or the file.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Riff_DLV.h"

using pxtest::bytes;
using pxtest::hex;

namespace {

// The same tags appear as text in the crafted files, so makeTag has to agree with the byte order
// in which the reader takes four characters from the stream.
constexpr uint32_t kForm = riff::makeTag('T', 'E', 'S', 'T');
constexpr uint32_t kAaaa = riff::makeTag('A', 'A', 'A', 'A');
constexpr uint32_t kBbbb = riff::makeTag('B', 'B', 'B', 'B');

std::string le32(uint32_t v) {
    return bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}

// Writes size exactly as given, so a test can make it lie. An honest size is 4 + the payload
// length, since the version field counts: 5 for a payload of "a". No pad byte is added; callers
// append one after an odd size.
std::string chunk(const char* tag, uint32_t size, uint32_t version, const std::string& payload) {
    return std::string(tag, 4) + le32(size) + le32(version) + payload;
}

// The size here is honest for the body passed in: 4 bytes of form type plus the body, hence 4 for
// an empty form. Tests that need a false form size build the header by hand.
std::string form(const std::string& body, const char* type = "TEST") {
    return "RIFF" + le32(static_cast<uint32_t>(4 + body.size())) + std::string(type, 4) + body;
}

// Records what each handler saw.
struct Seen {
    std::vector<std::string> calls;
    // The handlers capture this, so the Seen object has to outlive them. readAtMost limits how
    // much of the payload a handler consumes, while the recorded length stays the one the reader
    // passed: with a limit of 2, "hello" is recorded as "he/5/v1".
    riff::Handlers handlers(std::size_t readAtMost = SIZE_MAX) {
        riff::Handlers h;
        for (uint32_t tag : {kAaaa, kBbbb}) {
            h[tag] = [this, readAtMost](std::istream& in, uint32_t length, uint32_t version) {
                std::string payload(std::min<std::size_t>(length, readAtMost), '\0');
                in.read(payload.data(), static_cast<std::streamsize>(payload.size()));
                calls.push_back(payload + "/" + std::to_string(length) + "/v" + std::to_string(version));
            };
        }
        return h;
    }
};

TEST(RiffTest, WritesChunksWithVersionSizesAndPadBytes) {
    std::stringstream out;
    // AAAA has size 4 + 3 = 7 and gets a pad byte that its size leaves out; BBBB has no writer and
    // so only its version, size 4. The form size does include the pad: 4 + (8 + 7 + 1) + (8 + 4) =
    // 32, or 0x20.
    riff::write(out, kForm,
                {{kAaaa, 1, [](std::ostream& s) { s.write("xyz", 3); }},
                 {kBbbb, 2, nullptr}});
    const std::string expected = bytes({'R', 'I', 'F', 'F', 0x20, 0, 0, 0, 'T', 'E', 'S', 'T',
                                        'A', 'A', 'A', 'A', 0x07, 0, 0, 0, 0x01, 0, 0, 0, 'x', 'y', 'z', 0x00,
                                        'B', 'B', 'B', 'B', 0x04, 0, 0, 0, 0x02, 0, 0, 0});
    EXPECT_EQ(hex(out.str()), hex(expected));
}

TEST(RiffTest, EndChunkPatchesTheSizeAndReturnsIt) {
    std::stringstream out;
    out << "TAG!" << std::string(4, '\0') << "12345";
    // 0 is the offset where the chunk starts, and its size field follows at offset 4. The result
    // counts what comes after the 8-byte header, five bytes, without the pad byte that the odd
    // size adds.
    EXPECT_EQ(riff::endChunk(out, 0), 5);
    EXPECT_EQ(hex(out.str()), hex(bytes({'T', 'A', 'G', '!', 5, 0, 0, 0, '1', '2', '3', '4', '5', 0})));
}

TEST(RiffTest, ReadsWhatItWroteAndHandsEachChunkToItsHandler) {
    std::stringstream io;
    // SKIP has no handler and an odd size, 4 + 7 = 11. To reach BBBB the reader must step over the
    // payload and also over the pad byte.
    riff::write(io, kForm,
                {{kAaaa, 1, [](std::ostream& s) { s.write("xyz", 3); }},
                 {riff::makeTag('S', 'K', 'I', 'P'), 1, [](std::ostream& s) { s.write("skipped", 7); }},
                 {kBbbb, 9, [](std::ostream& s) { s.write("pq", 2); }}});
    Seen seen;
    EXPECT_EQ(riff::read(io, kForm, seen.handlers()), riff::eOk);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"xyz/3/v1", "pq/2/v9"}));
}

TEST(RiffTest, HandlerReadingPartOfItsPayloadDoesNotDisturbTheWalk) {
    // The handler takes 2 of the 5 payload bytes. The next chunk is found only if the reader works
    // out its position from the chunk size and not from where the handler stopped.
    std::istringstream in(form(chunk("AAAA", 9, 1, "hello") + bytes({0}) + chunk("BBBB", 5, 1, "!") + bytes({0})));
    Seen seen;
    EXPECT_EQ(riff::read(in, kForm, seen.handlers(2)), riff::eOk);
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"he/5/v1", "!/1/v1"}));
}

struct ResultCase {
    const char* what;
    std::string file;
    uint32_t result;
    std::vector<std::string> calls;
};

TEST(RiffTest, AnswersResultCodesForCraftedFiles) {
    const std::string good = chunk("AAAA", 5, 1, "a") + bytes({0});
    // A chunk size below 4 cannot hold the version field, and 3 - 4 in unsigned arithmetic would
    // give a payload length of 4294967295. The calls column shows how far the walk got: a good
    // chunk ahead of the bad one is still delivered, while a chunk that fails its own size or pad
    // check does not reach its handler.
    const ResultCase cases[] = {
        {"form header only, size 4", form(""), riff::eOk, {}},
        {"not RIFF", "RIFX" + le32(4) + "TEST", riff::eNotRiff, {}},
        {"shorter than a header", "RIF", riff::eNotRiff, {}},
        {"empty", "", riff::eNotRiff, {}},
        {"another form type", form(good, "OTHR"), riff::eWrongForm, {}},
        {"form size claims more than the file holds",
         "RIFF" + le32(4 + static_cast<uint32_t>(good.size()) + 100) + "TEST" + good, riff::eBadSizes, {"a/1/v1"}},
        {"form size ends inside a chunk", "RIFF" + le32(4 + 6) + "TEST" + good, riff::eBadSizes, {}},
        {"chunk size below its version field", form(chunk("AAAA", 3, 1, "") + good), riff::eBadSizes, {}},
        {"chunk size 0", form(chunk("AAAA", 0, 1, "") + good), riff::eBadSizes, {}},
        {"chunk runs past the form", form(chunk("AAAA", 0xFFFFFFF0u, 1, "abc")), riff::eBadSizes, {}},
        {"payload past the file inside a lying form",
         "RIFF" + le32(0xFFFFFFF0u) + "TEST" + good + chunk("BBBB", 0x7FFFFFF0u, 1, "abc"), riff::eBadSizes, {"a/1/v1"}},
        {"truncated chunk header", form(good + "BBBB" + le32(4)), riff::eBadSizes, {"a/1/v1"}},
        {"missing pad byte at the end", form(chunk("AAAA", 5, 1, "a")), riff::eBadSizes, {}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.file);
        Seen seen;
        EXPECT_EQ(riff::read(in, kForm, seen.handlers()), c.result) << c.what;
        EXPECT_EQ(seen.calls, c.calls) << c.what;
    }
}

TEST(RiffTest, BadStreamAnswersOneAtOnce) {
    std::istringstream in(form(""));
    // The content is a valid empty form, so the result can only come from the state of the stream.
    in.setstate(std::ios::badbit);
    Seen seen;
    EXPECT_EQ(riff::read(in, kForm, seen.handlers()), riff::eStreamFailure);
}

TEST(RiffTest, StreamGoingBadInsideAHandlerAnswersOne) {
    std::istringstream in(form(chunk("AAAA", 5, 1, "a") + bytes({0}) + chunk("BBBB", 4, 1, "")));
    riff::Handlers handlers;
    bool sawSecond = false;
    handlers[kAaaa] = [](std::istream& s, uint32_t, uint32_t) { s.setstate(std::ios::badbit); };
    handlers[kBbbb] = [&](std::istream&, uint32_t, uint32_t) { sawSecond = true; };
    // The output is captured only to keep it out of the test log, and its text is not checked. The
    // capture has to be ended before another test starts one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(riff::read(in, kForm, handlers), riff::eStreamFailure);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sawSecond);
}

TEST(RiffTest, HandlerExceptionsArePrintedAndTheWalkGoesOn) {
    // The version tells the first handler what to throw: a std::exception in the first chunk and
    // an int in the third. BBBB lies between them to show that the walk continues after a throw.
    // All sizes are 4, so no pad bytes are needed.
    std::istringstream in(form(chunk("AAAA", 4, 1, "") + chunk("BBBB", 4, 1, "") + chunk("AAAA", 4, 2, "")));
    riff::Handlers handlers;
    int bCalls = 0;
    handlers[kAaaa] = [](std::istream&, uint32_t, uint32_t version) {
        if (version == 1)
            throw std::runtime_error("boom");
        throw 42;
    };
    handlers[kBbbb] = [&](std::istream&, uint32_t, uint32_t) { ++bCalls; };
    testing::internal::CaptureStderr();
    EXPECT_EQ(riff::read(in, kForm, handlers), riff::eOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caught std::exception: boom\nCaught unknown exception\n");
    EXPECT_EQ(bCalls, 1);
}

TEST(RiffTest, RestoresTheCallersExceptionMask) {
    // The whole file is 12 + 14 = 26 bytes. Cutting it to 20 leaves the form header plus the
    // chunk's tag and size, so the reader meets the end of the file at the version field.
    std::istringstream truncated(form(chunk("AAAA", 5, 1, "a") + bytes({0})).substr(0, 20));
    // With this mask the stream throws when it reaches its end, and also when the mask is put back
    // while eofbit is set. The caller should still get a result code, no exception, and its own
    // mask.
    truncated.exceptions(std::ios::eofbit);
    Seen seen;
    EXPECT_EQ(riff::read(truncated, kForm, seen.handlers()), riff::eBadSizes);
    EXPECT_EQ(truncated.exceptions(), std::ios::eofbit);

    std::istringstream fine(form(""));
    fine.exceptions(std::ios::goodbit);
    EXPECT_EQ(riff::read(fine, kForm, seen.handlers()), riff::eOk);
    EXPECT_EQ(fine.exceptions(), std::ios::goodbit);
}

TEST(RiffTest, WritingIntoAFailedStreamLeavesItFailed) {
    std::stringstream out;
    // The failure is set before the first byte, so the writer must neither clear it nor leave a
    // partial header behind.
    out.setstate(std::ios::failbit);
    riff::write(out, kForm, {{kAaaa, 1, [](std::ostream& s) { s.write("xyz", 3); }}});
    EXPECT_TRUE(out.fail());
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
