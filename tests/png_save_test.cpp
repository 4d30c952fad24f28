// png_save_test.cpp: saving a picture never costs what was at its path. A failure leaves a
// directory, a file in the way, a pipe or an older picture as they were, and no temporary file
// behind; a success replaces a picture whole, through a link, keeping its permissions.
//
// Every target lives in a folder the test makes. The failures are made so that they also fail
// for root: a folder that is a file, a pipe with no reader, and a limit on the size of files
// (RLIMIT_FSIZE) in a child process for a write that breaks off part way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <kelvara/platform/image.hpp>

namespace kelvara::platform {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A picture whose PNG does not compress to almost nothing: every pixel differs.
std::vector<Rgba> noise(int width, int height)
{
    std::vector<Rgba> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    unsigned state = 12345;
    for (Rgba& p : pixels) {
        state = state * 1103515245u + 12345u;
        p = Rgba{static_cast<unsigned char>(state >> 24), static_cast<unsigned char>(state >> 16),
                 static_cast<unsigned char>(state >> 8), 255};
    }
    return pixels;
}

// The picture saved at `path`, decoded; empty when there is none.
std::vector<Rgba> pictureAt(const fs::path& path)
{
    const std::string bytes = readBytes(path);
    const ImageRef image =
        loadImageFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), /*masked=*/false);
    return image ? dynamic_cast<const PixelImage&>(*image).pixels : std::vector<Rgba>{};
}

// A folder of its own for each test, removed afterwards.
class PngSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kelvara_png_save.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The names in the folder, sorted: a temporary file left behind shows here.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            found.push_back(e.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path dir_;
    const std::vector<Rgba> picture_ = noise(3, 2);
};

TEST_F(PngSave, WhatIsInTheWayIsLeftAsItWas)
{
    // a folder where the picture should go, with a file in it
    fs::create_directory(dir_ / "folder.png");
    writeBytes(dir_ / "folder.png" / "inside", "kept");
    EXPECT_FALSE(savePng((dir_ / "folder.png").string(), 3, 2, picture_));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.png"));
    EXPECT_EQ(readBytes(dir_ / "folder.png" / "inside"), "kept");

    // a file where the picture's folder should be
    writeBytes(dir_ / "file", "kept too");
    EXPECT_FALSE(savePng((dir_ / "file" / "shot.png").string(), 3, 2, picture_));
    EXPECT_EQ(readBytes(dir_ / "file"), "kept too");

    // a folder that is not there
    EXPECT_FALSE(savePng((dir_ / "missing" / "shot.png").string(), 3, 2, picture_));

    // a named pipe that nobody reads: refused at once, not waited on, and still a pipe
    ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    EXPECT_FALSE(savePng((dir_ / "pipe.png").string(), 3, 2, picture_));
    EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.png"));

    EXPECT_EQ(names(), (std::vector<std::string>{"file", "folder.png", "pipe.png"})) << "nothing else made or left";
}

TEST_F(PngSave, AWriteThatBreaksOffKeepsTheOldPicture)
{
    const fs::path target = dir_ / "shot.png";
    ASSERT_TRUE(savePng(target.string(), 3, 2, picture_));
    const std::string before = readBytes(target);
    ASSERT_LT(before.size(), 1024u);

    // In a child limited to files of 1 KiB, a 64 x 64 picture of noise (about 12 KiB) cannot
    // be written: the write fails part way, as on a full disk.
    const auto saveLimited = [path = target.string()] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1024;
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of ending the process
        setrlimit(RLIMIT_FSIZE, &limit);
        std::_Exit(savePng(path, 64, 64, noise(64, 64)) ? 1 : 0);
    };
    EXPECT_EXIT(saveLimited(), ::testing::ExitedWithCode(0), "") << "the save must report the failure";
    EXPECT_EQ(readBytes(target), before) << "the old picture is whole";
    EXPECT_EQ(pictureAt(target), picture_);
    EXPECT_EQ(names(), std::vector<std::string>{"shot.png"}) << "the temporary file is gone";
}

TEST_F(PngSave, ReplacesAPictureWholeThroughALinkKeepingItsPermissions)
{
    const fs::path target = dir_ / "shot.png";
    writeBytes(target, "an older picture");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    fs::create_symlink("shot.png", dir_ / "link.png");

    const std::vector<Rgba> larger = noise(40, 30);
    ASSERT_TRUE(savePng((dir_ / "link.png").string(), 40, 30, larger));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png")) << "the link stays a link";
    EXPECT_EQ(pictureAt(target), larger) << "the file it names holds the new picture";
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(names(), (std::vector<std::string>{"link.png", "shot.png"}));
}

TEST_F(PngSave, WritesIntoAPipeAsItIs)
{
    const fs::path pipe = dir_ / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(savePng(pipe.string(), 3, 2, picture_));  // a small picture fits the pipe's buffer
    std::vector<unsigned char> bytes(1 << 16);
    const ssize_t got = read(reader, bytes.data(), bytes.size());
    close(reader);
    ASSERT_GT(got, 0);
    const ImageRef image = loadImageFromMemory(bytes.data(), static_cast<std::size_t>(got), /*masked=*/false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(dynamic_cast<const PixelImage&>(*image).pixels, picture_);
    EXPECT_TRUE(fs::is_fifo(pipe)) << "never replaced by a file";
}

}  // namespace
}  // namespace kelvara::platform
