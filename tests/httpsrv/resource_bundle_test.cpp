/*
 * Packs small folders into resource bundles and checks what comes back through ResourceRegistry,
 * ResourceBundle and the bare decoding function: file content, content types, exact error texts
 * and peak memory. A bundle is peeled in two layers, a zlib stream around a zip archive, and the
 * word zlib or zip in an error tells which layer refused it. The fixture gives each test a
 * temporary folder with resources/ in it, and a registry built on that folder reads bundle files
 * on Set or on the first Get, so a file has to be in place before the call that reads it.
 */
#include "httpsrv/resource_bundle.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/bundle.h"
#include "support/temp_folder.h"
#include "zucommon/util/error.h"

namespace httpsrv {
namespace {

namespace fs = std::filesystem;
using zucommon::util::Error;

// Holds NUL bytes, so it must be turned into a string with an explicit length. sizeof counts the
// closing NUL too: 17 - 1 gives the 16 bytes of content, while a plain conversion from const char*
// would stop after the first 8.
constexpr char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

// Replaces a file that already exists, because ofstream truncates on opening. The stream is a
// temporary that closes at the end of the statement, so the bytes are written out before the next
// call reads the file.
void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A file that cannot be opened gives an empty string and no error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// zlib with a dictionary that is not the bundles' one.
std::string CompressWithDictionary(const std::string& data, const std::string& dict) {
    // The zeroed struct leaves the allocator hooks null, which makes zlib use its own defaults.
    z_stream zs{};
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    // Has to come after deflateInit and before the first deflate. It also puts the dictionary's
    // checksum in the stream header, which is how a reader can tell that its own dictionary does
    // not fit.
    deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size()));
    // deflateBound plus some slack is room enough for the single Z_FINISH call below to end the
    // stream; total_out then gives the real length.
    std::string out(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Turns a thrown Error into its text so that tests can compare whole messages. A call that
// succeeds gives "no error", which then shows up in the failed comparison; exceptions of other
// types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// gtest builds a new fixture object for each test, so no bundle file is carried over from one test
// to the next.
class ResourceBundleTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "resources"); }

    // Packs `files` (name -> content) with the packer tool into `bundle`.
    void Pack(const fs::path& bundle, const std::map<std::string, std::string>& files) {
        testsupport::PackBundle(bundle.string(), files);
    }

    // A packed archive's zip bytes, for tests that wrap them differently.
    std::string PackedZip() {
        // Packs to disk and decodes the result, which strips the zlib layer and leaves the bare
        // archive. Calling it writes zip.res beside the other files of the test.
        Pack(dir_ / "zip.res", {{"a.txt", "a"}});
        return DecodeResourceBundle(ReadFile(dir_ / "zip.res"));
    }

    // Must stay declared before dir_, whose initialiser reads its path: members are initialised in
    // the order of declaration.
    testsupport::TempFolder folder_;
    fs::path dir_{folder_.path()};
};

// Runs the packer as a separate program and reads its output through the registry, so both sides
// of the format are checked against each other.
TEST_F(ResourceBundleTest, PackerRoundTripServesEveryFileWithTypeAndTime) {
    const fs::path src = dir_ / "web";
    WriteFile(src / "index.html", "<html>home</html>");
    WriteFile(src / "app/main.js", "console.log(1)");
    WriteFile(src / "img/logo.png", std::string(kPng, sizeof kPng - 1));
    // The extension says nothing about the type, so the text/html expected below has to come from
    // the content.
    WriteFile(src / "notes.unknownext", "<!DOCTYPE html><p>");
    // year / 3 / 9 is calendar syntax for 9 March, not a division. The stamp ends on an even
    // second, which even the two-second steps of zip's DOS time field can hold.
    const auto stamp = std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours(10) +
                       std::chrono::minutes(20) + std::chrono::seconds(30);
    // File times have a clock of their own whose epoch may differ from the system clock's, hence
    // the conversion.
    fs::last_write_time(src / "app/main.js", std::chrono::file_clock::from_sys(stamp));
    // The single quotes keep the shell from splitting a path that has blanks in it.
    const std::string cmd = std::string(VANTOQ_RESPACK_BIN) + " '" + src.string() + "' '" +
                            (dir_ / "vantoqsrv.res").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    ResourceRegistry registry(dir_);
    const auto bundle = registry.Get("default");  // registered from vantoqsrv.res on first need
    ASSERT_TRUE(bundle);
    // Counts the four files written above; the folders app and img add nothing to it.
    EXPECT_EQ(bundle->FileCount(), 4u);

    const ResourceFile* js = bundle->FindFile("/app/main.js");
    ASSERT_NE(js, nullptr);
    EXPECT_EQ(js->data, "console.log(1)");
    EXPECT_EQ(js->content_type, "text/javascript; charset=utf-8");
    EXPECT_EQ(js->mod_time, std::chrono::system_clock::to_time_t(stamp));
    EXPECT_EQ(bundle->FindFile("/index.html")->content_type, "text/html; charset=utf-8");
    EXPECT_EQ(bundle->FindFile("/img/logo.png")->content_type, "image/png");
    EXPECT_EQ(bundle->FindFile("/notes.unknownext")->content_type, "text/html; charset=utf-8") << "sniffed";
    EXPECT_EQ(bundle->FindFile("/img/logo.png")->data, std::string(kPng, sizeof kPng - 1));

    EXPECT_EQ(bundle->FindFile("/missing.js"), nullptr);
    EXPECT_EQ(bundle->FindFile("/app"), nullptr);
    EXPECT_TRUE(bundle->IsDir("/"));
    EXPECT_TRUE(bundle->IsDir("/app"));
    EXPECT_TRUE(bundle->IsDir("/app/"));
    EXPECT_FALSE(bundle->IsDir("/index.html"));
    // The comparison covers order as well as names: entries come sorted, and folders carry a
    // trailing slash that sets them apart from files.
    EXPECT_EQ(bundle->ReadDir("/"),
              (std::vector<std::string>{"app/", "img/", "index.html", "notes.unknownext"}));
    EXPECT_EQ(bundle->ReadDir("/app/"), (std::vector<std::string>{"main.js"}));
}

TEST_F(ResourceBundleTest, DamagedBundlesFailWithAClearErrorAndKeepThePreviousOne) {
    const std::string good = ReadFile([&] {
        Pack(dir_ / "good.res", {{"a.txt", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}});
        return dir_ / "good.res";
    }());
    std::string bad_checksum = good;
    // A zlib stream ends with the checksum of its unpacked data, so changing the last byte leaves
    // the data readable and makes just the final check fail. XOR with a nonzero value is sure to
    // change the byte.
    bad_checksum.back() ^= 0x5a;
    // Each row damages a different stage: the zlib header, the dictionary, the length, the
    // checksum, and then the archive inside a well-formed zlib stream. The name is both the
    // namespace and the file name under resources/.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"text", "this is no bundle", "resources/text.res: zlib: invalid header"},
        {"empty", "", "resources/empty.res: zlib: invalid header"},
        {"otherdict", CompressWithDictionary(PackedZip(), std::string(32, 'x')),
         "resources/otherdict.res: zlib: invalid dictionary"},
        {"cut", good.substr(0, good.size() / 2), "resources/cut.res: unexpected EOF"},
        {"checksum", bad_checksum, "resources/checksum.res: zlib: invalid checksum"},
        {"notzip", EncodeResourceBundle("this is no zip archive"),
         "resources/notzip.res: zip: Not a zip archive"},
        {"nothing", EncodeResourceBundle(""), "resources/nothing.res: zip: not a valid zip file"},
    };
    ResourceRegistry registry(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good bundle is loaded under the name first and its file is then overwritten. The
        // second Set must throw, and Get must still serve "previous", so a failed load may not
        // touch the registered bundle.
        Pack(dir_ / "resources" / (std::string(c.name) + ".res"), {{"ok.txt", "previous"}});
        registry.Set(c.name, "");
        WriteFile(dir_ / "resources" / (std::string(c.name) + ".res"), c.bytes);
        EXPECT_EQ(ErrorOf([&] { registry.Set(c.name, ""); }), c.error);
        EXPECT_EQ(registry.Get(c.name)->FindFile("/ok.txt")->data, "previous");
    }
    EXPECT_EQ(ErrorOf([&] { registry.Set("absent", ""); }),
              "open resources/absent.res: no such file or directory");
    // "default" without a file name is resources/default.res too, never the served vantoqsrv.res.
    Pack(dir_ / "vantoqsrv.res", {{"ok.txt", "served"}});
    // vantoqsrv.res exists at this point, so the error shows that Set with an empty name does not
    // fall back to it, unlike Get on first need.
    EXPECT_EQ(ErrorOf([&] { registry.Set("default", ""); }),
              "open resources/default.res: no such file or directory");
    Pack(dir_ / "resources" / "default.res", {{"ok.txt", "from resources"}});
    registry.Set("default", "");
    EXPECT_EQ(registry.Get("default")->FindFile("/ok.txt")->data, "from resources");
    EXPECT_EQ(ErrorOf([&] { registry.Get("absent"); }),
              "open resources/absent.res: no such file or directory");
}

// compress writes a plain zlib stream, with no dictionary flag in its header. Get then loads it by
// name alone, without a Set before it.
TEST_F(ResourceBundleTest, ReadsAStreamWithoutADictionary) {
    const std::string zip = PackedZip();
    // Serves both ways: compress takes it as the room in the buffer and leaves the real length in
    // it, to which the string is then cut.
    uLongf size = compressBound(zip.size());
    std::string res(size, '\0');
    compress(reinterpret_cast<Bytef*>(res.data()), &size, reinterpret_cast<const Bytef*>(zip.data()),
             zip.size());
    res.resize(size);
    WriteFile(dir_ / "resources/plain.res", res);
    ResourceRegistry registry(dir_);
    EXPECT_EQ(registry.Get("plain")->FindFile("/a.txt")->data, "a");
}

// Sets the 32-bit little-endian field at `offset` after every `signature` in `zip`.
void PatchSize(std::string& zip, std::string_view signature, size_t offset, uint32_t value) {
    // The search goes on 4 bytes further, just past the signature found. The caller must see to it
    // that offset + 4 bytes follow each signature. With 0xfffffff0 the bytes written are f0 ff ff
    // ff.
    for (size_t at = zip.find(signature); at != std::string::npos; at = zip.find(signature, at + 4)) {
        for (int i = 0; i < 4; ++i)
            zip[at + offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

TEST_F(ResourceBundleTest, SizesTheArchiveCannotHoldAreRefusedBeforeAnyIsAllocated) {
    // An archive of a few bytes that declares a file of 4 GB, in both its headers.
    std::string liar = PackedZip();
    // In the zip format the unpacked size sits 22 bytes into a local file header and 24 bytes into
    // a central directory entry. The value stays below 0xffffffff, which would mean that the real
    // size is in a zip64 field.
    PatchSize(liar, std::string_view("PK\x03\x04", 4), 22, 0xfffffff0u);
    PatchSize(liar, std::string_view("PK\x01\x02", 4), 24, 0xfffffff0u);
    const std::string error = ErrorOf([&] { ResourceBundle::FromZip(liar); });
    EXPECT_TRUE(error.starts_with("zip: ")) << error;

    // Sizes that are true but over the configured maximum.
    Pack(dir_ / "resources/big.res", {{"a.txt", std::string(300000, 'a')}});
    ResourceRegistry registry(dir_);
    registry.SetMaxBundleSize(100000);
    // The limit holds for each layer. Here the archive itself is small enough to pass the zlib
    // layer, and the 300000 bytes it declares are then refused by the zip layer.
    EXPECT_EQ(ErrorOf([&] { registry.Set("big", ""); }),
              "resources/big.res: zip: bundle larger than 100000 bytes unpacked");
    // With a limit of 100 the zlib layer already refuses: the headers of a zip with one file named
    // a.txt take 30 + 5 + 46 + 5 + 22 = 108 bytes.
    EXPECT_EQ(ErrorOf([&] { DecodeResourceBundle(ReadFile(dir_ / "resources/big.res"), 100); }),
              "zlib: bundle larger than 100 bytes unpacked");
}

// A zlib stream of `zeros` zero bytes under the bundles' framing without a dictionary:
// a few hundred KiB that unpack to hundreds of MiB.
std::string ZlibBomb(std::size_t zeros) {
    // Feeds one block of 1 MiB again and again, so the input is not held in full here either.
    // zeros must be above 0, as otherwise the loop does not run and the result is empty.
    z_stream zs{};
    deflateInit(&zs, Z_BEST_SPEED);
    const std::string chunk(1 << 20, '\0');
    std::string out;
    char buf[65536];
    for (std::size_t left = zeros; left > 0 || zs.avail_in > 0;) {
        // True on the round that uses up the input, which must be the one passing Z_FINISH. For 48
        // MiB that is the 48th round, with exactly one block left.
        const bool last = left <= chunk.size();
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        zs.avail_in = static_cast<uInt>(std::min(left, chunk.size()));
        left -= zs.avail_in;
        // A full output buffer means deflate may have more to give, so it is called again until it
        // leaves room; by then it has taken in the whole block.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buf);
            zs.avail_out = sizeof buf;
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, sizeof buf - zs.avail_out);
        } while (zs.avail_out == 0);
        if (last) break;
    }
    deflateEnd(&zs);
    return out;
}

// The peak resident size of this process since the last reset, in bytes; -1 when the
// system does not tell.
long PeakRss() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The kernel gives the value in kB. Six characters skip the label and atol skips the
        // blanks after it, so "VmHWM: 2048 kB" gives 2097152.
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6) * 1024;
    }
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the peak to the current resident size. The flush
// forces the write to happen here, so that a refusal shows in the stream state and thus in the
// result.
bool ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

TEST_F(ResourceBundleTest, AZlibBombStopsAtTheLimitWithoutHoldingIt) {
    // Built before the peak is reset, so the memory used for building it does not count in the
    // measurement.
    const std::string bomb = ZlibBomb(std::size_t{512} << 20);
    ASSERT_LT(bomb.size(), std::size_t{4} << 20);
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    if (!ResetPeakRss() || PeakRss() < 0) GTEST_SKIP() << "no peak resident size to read";
    const long before = PeakRss();
    EXPECT_EQ(ErrorOf([&] { DecodeResourceBundle(bomb, kLimit); }),
              "zlib: bundle larger than 67108864 bytes unpacked");
    // Nothing of what the bomb unpacks to is kept while it is measured.
    EXPECT_LT(PeakRss() - before, long{8} << 20);

    // Under the limit the unpacked bytes are held once, not in a string that doubles.
    const std::string fits = ZlibBomb(std::size_t{48} << 20);
    ASSERT_TRUE(ResetPeakRss());
    const long base = PeakRss();
    EXPECT_EQ(DecodeResourceBundle(fits, kLimit).size(), std::size_t{48} << 20);
    // Leaves 8 MiB over the 48 MiB result. A buffer growing from 32 to 64 MiB would hold both
    // copies for a moment, 64 MiB of touched memory, and go over.
    EXPECT_LT(PeakRss() - base, long{56} << 20);
}

// Find does not throw: it returns nothing, puts the reason in error, and sets changed when that
// reason differs from the one given before. A caller asking on each request can thus log a lasting
// fault once.
TEST_F(ResourceBundleTest, AnUnavailableBundleIsReportedOncePerCondition) {
    ResourceRegistry registry(dir_);
    std::string error;
    bool changed = false;
    const auto find = [&] { return registry.Find("default", error, changed); };
    EXPECT_FALSE(find());
    EXPECT_TRUE(changed);
    EXPECT_EQ(error, "open vantoqsrv.res: no such file or directory");
    EXPECT_FALSE(find());
    EXPECT_FALSE(changed);

    Pack(dir_ / "vantoqsrv.res", {{"index.html", "v1"}});  // the file changed: read again
    EXPECT_TRUE(find());
    // Switching off is a new condition, so changed is true once more and then false on the repeat.
    registry.SwitchOff("default");
    EXPECT_FALSE(find());
    EXPECT_TRUE(changed);
    EXPECT_EQ(error, "resource bundle default is switched off");
    EXPECT_FALSE(find());
    EXPECT_FALSE(changed);
}

TEST_F(ResourceBundleTest, SwitchedOffStaysOffUntilLoadedAgain) {
    Pack(dir_ / "vantoqsrv.res", {{"index.html", "v1"}});
    ResourceRegistry registry(dir_);
    EXPECT_EQ(registry.Get("default")->FindFile("/index.html")->data, "v1");

    // vantoqsrv.res is still on disk, yet Get must refuse and not load it again; an explicit Set
    // is what brings the namespace back.
    registry.SwitchOff("default");
    EXPECT_EQ(ErrorOf([&] { registry.Get("default"); }), "resource bundle default is switched off");

    Pack(dir_ / "resources/new.res", {{"index.html", "v2"}});
    registry.Set("default", "resources/new.res");
    EXPECT_EQ(registry.Get("default")->FindFile("/index.html")->data, "v2");
    registry.Set("default", "vantoqsrv.res");
    EXPECT_EQ(registry.Get("default")->FindFile("/index.html")->data, "v1");
    registry.Set("default", (dir_ / "resources/new.res").string());  // absolute, but inside resources/
    EXPECT_EQ(registry.Get("default")->FindFile("/index.html")->data, "v2");
}

TEST_F(ResourceBundleTest, SetIsConfinedToResourcesAndVantoqsrvRes) {
    Pack(dir_ / "outside.res", {{"evil.txt", "x"}});
    // A copy of a real bundle, so that its refusal below can come from its path and not from its
    // content.
    fs::copy_file(dir_ / "outside.res", dir_ / "vantoqsrv.toml");
    // Leads from inside resources/ back to its parent: resources/up/outside.res looks confined as
    // text but resolves to outside.res.
    fs::create_directory_symlink(dir_, dir_ / "resources/up");
    fs::create_symlink(dir_ / "outside.res", dir_ / "resources/link.res");
    Pack(dir_ / "resources/sub/ok.res", {{"ok.txt", "ok"}});

    // The first eight rows have a valid namespace and a file that is not allowed, resources itself
    // among them. The last four have a bad namespace, and the final one shows that an allowed file
    // does not make up for it.
    const struct {
        const char* ns;
        std::string file;
    } refused[] = {
        {"x", "outside.res"},
        {"x", "../outside.res"},
        {"x", "vantoqsrv.toml"},
        {"x", "resources/../vantoqsrv.toml"},
        {"x", (dir_ / "outside.res").string()},
        {"x", "resources/link.res"},
        {"x", "resources/up/outside.res"},
        {"x", "resources"},
        {"../outside", ""},
        {"a/b", ""},
        {"..", ""},
        {"", "resources/sub/ok.res"},
    };
    ResourceRegistry registry(dir_);
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.ns) + " " + c.file);
        const std::string error = ErrorOf([&] { registry.Set(c.ns, c.file); });
        EXPECT_TRUE(error == "资源文件只能是vantoqsrv.res或resources目录下的文件" ||
                    error == "无效的资源命名空间")
            << error;
    }
    // With nothing registered, Get goes to look for resources/x.res, and its open error proves
    // that none of the refused calls left a bundle behind.
    EXPECT_EQ(ErrorOf([&] { registry.Get("x"); }), "open resources/x.res: no such file or directory")
        << "nothing was registered";

    registry.Set("x", "resources/sub/ok.res");
    EXPECT_EQ(registry.Get("x")->FindFile("/ok.txt")->data, "ok");
}

}  // namespace
}  // namespace httpsrv
