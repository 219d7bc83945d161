// The machine's DOS file services as the picture loader uses them: names
// relative to the current directory, only regular files, no blocking, reads
// that deliver what is there and touch nothing else.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "picture_fixture.hpp"

namespace {

using picture_test::Bytes;
using picture_test::TempDir;
using picture_test::WriteFile;

class DosFilesTest : public ::testing::Test {
  protected:
    testing_support::FakeHost host;
    TempDir dir;
    machine::Machine m{host, dir.Path()};

    bool Open(const char* name, uint16_t& handle) {
        bool opened = false;
        machine::Run(m, [&] { opened = machine::DosOpen(name, handle); });
        return opened;
    }
    uint16_t Read(uint16_t handle, uint8_t* buffer, uint16_t count) {
        uint16_t got = 0;
        machine::Run(m, [&] { got = machine::DosRead(handle, buffer, count); });
        return got;
    }
    void Close(uint16_t handle) {
        machine::Run(m, [&] { machine::DosClose(handle); });
    }
};

TEST_F(DosFilesTest, ReadsDeliverWhatIsThereAndLeaveTheRest) {
    Bytes content(10);
    for (int i = 0; i < 10; ++i) {
        content[i] = static_cast<uint8_t>(i + 1);
    }
    WriteFile(dir.Path() / "my.pcx", content);
    uint16_t handle = 0;
    ASSERT_TRUE(Open("my.pcx", handle));
    EXPECT_EQ(m.OpenFileCount(), 1);

    uint8_t buffer[100];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(Read(handle, buffer, 4), 4);
    EXPECT_EQ(Read(handle, buffer + 50, 100 - 50), 6);  // goes on where the last ended
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(buffer[i], i + 1);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(buffer[50 + i], i + 5);
    }
    for (int i : {4, 49, 56, 99}) {
        EXPECT_EQ(buffer[i], 0xEE) << i;
    }
    EXPECT_EQ(Read(handle, buffer, 100), 0);  // at the end: nothing, nothing changed
    EXPECT_EQ(buffer[0], 1);
    Close(handle);
    EXPECT_EQ(m.OpenFileCount(), 0);
    EXPECT_EQ(Read(handle, buffer, 100), 0);  // a closed handle reads nothing
}

TEST_F(DosFilesTest, LargeReadsComeWholeAndSymlinksToFilesOpen) {
    Bytes content(60000);
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<uint8_t>(i * 31);
    }
    WriteFile(dir.Path() / "picture.bin", content);
    std::filesystem::create_symlink("picture.bin", dir.Path() / "my.pcx");
    uint16_t handle = 0;
    ASSERT_TRUE(Open("my.pcx", handle));
    std::vector<uint8_t> buffer(50128);
    EXPECT_EQ(Read(handle, buffer.data(), 50128), 50128);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin()));
    EXPECT_EQ(Read(handle, buffer.data(), 50000), 60000 - 50128);
    Close(handle);
}

TEST_F(DosFilesTest, OnlyRegularFilesOpen) {
    const auto path = dir.Path() / "my.pcx";
    struct Case {
        const char* Name;
        std::function<void()> Make;
    };
    const Case cases[] = {
        {"missing", [] {}},
        {"directory", [&] { std::filesystem::create_directory(path); }},
        {"character device", [&] { std::filesystem::create_symlink("/dev/null", path); }},
        {"dangling symlink", [&] { std::filesystem::create_symlink("nowhere", path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(path);
        c.Make();
        uint16_t handle = 0xBEEF;
        EXPECT_FALSE(Open("my.pcx", handle));
        EXPECT_EQ(handle, 0xBEEF);
        EXPECT_EQ(m.OpenFileCount(), 0);
    }
    uint16_t handle = 0;
    EXPECT_FALSE(Open("", handle));
}

TEST_F(DosFilesTest, FifoIsRefusedWithoutWaitingForAWriter) {
    const auto path = dir.Path() / "my.pcx";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto opened = std::async(std::launch::async, [&] {
        uint16_t handle = 0;
        return Open("my.pcx", handle);
    });
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the blocked open go so that the test ends, then fail.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) {
            ::close(writer);
        }
        opened.wait();
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_FALSE(opened.get());
    EXPECT_EQ(m.OpenFileCount(), 0);
}

TEST_F(DosFilesTest, HandlesRunOutAndCloseFreesThem) {
    WriteFile(dir.Path() / "my.pcx", Bytes(3, 7));
    std::vector<uint16_t> handles;
    uint16_t handle = 0;
    while (handles.size() < 100 && Open("my.pcx", handle)) {
        handles.push_back(handle);
    }
    EXPECT_EQ(handles.size(), 20u);
    EXPECT_EQ(m.OpenFileCount(), 20);
    Close(handles[3]);
    ASSERT_TRUE(Open("my.pcx", handle));
    EXPECT_EQ(handle, handles[3]);
    Close(0xFFFF);  // an unknown handle is ignored
    Close(2);
    EXPECT_EQ(m.OpenFileCount(), 20);
    for (uint16_t h : handles) {
        Close(h);
    }
    EXPECT_EQ(m.OpenFileCount(), 0);
}

// The file changes while the loader reads it: replaced by a rename (as a
// converter writes it), the open file reads on as it was, so a load never
// mixes two pictures; cut short in place, reads give what is left and
// return at once.
TEST_F(DosFilesTest, AFileChangedWhileOpen) {
    Bytes first(1000), second(1000, 0x55);
    for (int i = 0; i < 1000; ++i) {
        first[i] = static_cast<uint8_t>(i * 7);
    }
    WriteFile(dir.Path() / "my.pcx", first);
    uint16_t handle = 0;
    ASSERT_TRUE(Open("my.pcx", handle));
    uint8_t buffer[1000] = {};
    ASSERT_EQ(Read(handle, buffer, 400), 400);
    WriteFile(dir.Path() / "new.pcx", second);
    std::filesystem::rename(dir.Path() / "new.pcx", dir.Path() / "my.pcx");
    ASSERT_EQ(Read(handle, buffer + 400, 600), 600);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), buffer));
    Close(handle);

    ASSERT_TRUE(Open("my.pcx", handle));
    ASSERT_EQ(Read(handle, buffer, 300), 300);
    std::filesystem::resize_file(dir.Path() / "my.pcx", 500);
    EXPECT_EQ(Read(handle, buffer, 600), 200);
    EXPECT_EQ(Read(handle, buffer, 600), 0);
    Close(handle);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

}  // namespace
