// Names found as DOS finds them, and a picture that a host serves from
// memory as "my.pcx": it shows exactly as the same bytes on disk, through
// short reads and refills of the 50000-byte data area alike.
#include <unistd.h>

#include "picture_fixture.hpp"

namespace {

using picture_test::Bytes;
using picture_test::FileBytes;
using picture_test::MakeHeader;
using picture_test::PictureTest;
using picture_test::RandomLiterals;
using picture_test::WriteFile;

class ServedFileTest : public PictureTest {
  protected:
    // The first byte of the file that DosOpen finds for name, -1 if none.
    int FirstByteOf(const char* name) {
        int first = -1;
        Run([&] {
            uint16_t handle = 0;
            if (machine::DosOpen(name, handle)) {
                uint8_t byte = 0;
                first = machine::DosRead(handle, &byte, 1) == 1 ? byte : -2;
                machine::DosClose(handle);
            }
        });
        return first;
    }

    struct Shown {
        picture_test::Planes Planes;
        std::array<uint8_t, 16> Palette;
        uint16_t DataPosition;
    };
    // The loads of files, one after another, from disk or served, over the
    // same screen; what each one leaves.
    std::vector<Shown> ShowAll(const std::vector<Bytes>& files, bool served) {
        std::filesystem::remove(dir.Path() / "my.pcx");
        picture::Reset();
        FillPlanes();
        std::vector<Shown> out;
        for (const Bytes& file : files) {
            if (served) {
                m.Files().Serve("my.pcx", file);
            } else {
                WriteFile(dir.Path() / "my.pcx", file);
            }
            Show();
            out.push_back({m.Video().Planes, m.Video().Attr.Palette, picture::DataPosition});
        }
        EXPECT_EQ(m.OpenFileCount(), 0);
        return out;
    }
};

TEST_F(ServedFileTest, NamesAreFoundWhateverTheirCaseTheExactOneFirst) {
    struct Case {
        std::vector<const char*> Files;  // their first bytes are 1, 2, ...
        int Want;                        // the first byte of the one "my.pcx" opens
    };
    const Case cases[] = {
        {{"MY.PCX"}, 1},
        {{"My.Pcx"}, 1},
        {{"my.pcx", "MY.PCX", "My.pcx"}, 1},  // the exact name
        {{"My.pcx", "MY.PCX"}, 2},            // else the first in byte order
        {{"my.pcx.bak", "xmy.pcx"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Files[0]);
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            std::filesystem::remove(entry.path());
        }
        for (std::size_t i = 0; i < c.Files.size(); ++i) {
            WriteFile(dir.Path() / c.Files[i], Bytes{static_cast<uint8_t>(i + 1)});
        }
        EXPECT_EQ(FirstByteOf("my.pcx"), c.Want);
    }
}

TEST_F(ServedFileTest, ServedBytesStandInForTheFileOfThatName) {
    WriteFile(dir.Path() / "my.pcx", Bytes{1});
    m.Files().Serve("MY.PCX", Bytes{7, 8});
    EXPECT_EQ(FirstByteOf("my.pcx"), 7);
    EXPECT_EQ(FirstByteOf("other.pcx"), -1);
    // A handle open when the served file changes reads on in what it opened.
    Run([&] {
        uint16_t handle = 0;
        ASSERT_TRUE(machine::DosOpen("my.pcx", handle));
        m.Files().Serve("my.pcx", Bytes{9});
        uint8_t bytes[4] = {0, 0, 0xEE, 0xEE};
        EXPECT_EQ(machine::DosRead(handle, bytes, 4), 2);
        EXPECT_EQ(bytes[0], 7);
        EXPECT_EQ(bytes[1], 8);
        EXPECT_EQ(bytes[2], 0xEE);  // a short read leaves the rest alone
        EXPECT_EQ(machine::DosRead(handle, bytes, 4), 0);
        machine::DosClose(handle);
    });
    EXPECT_EQ(FirstByteOf("my.pcx"), 9);
    EXPECT_EQ(m.OpenFileCount(), 0);
}

TEST_F(ServedFileTest, ServedPicturesShowAsTheSameFilesOnDisk) {
    const auto big = MakeHeader(0, 0, 639, 399, 80);
    const std::vector<std::vector<Bytes>> sequences = {
        // Coded data through three refills of the data area.
        {FileBytes(big, RandomLiterals(4 * 400 * 80, 1))},
        // Short files: the rest of the area, then the area again.
        {FileBytes(big, RandomLiterals(1000, 2))},
        // A long one, then a short one that replaces only its first bytes.
        {FileBytes(MakeHeader(0, 0, 399, 199, 50), RandomLiterals(40000, 3)),
         FileBytes(big, RandomLiterals(1000, 4))},
        // The header alone.
        {FileBytes(big, {})},
    };
    // Every sequence from disk first: once served, the name stays served.
    std::vector<std::vector<Shown>> on_disks;
    for (const auto& sequence : sequences) {
        on_disks.push_back(ShowAll(sequence, false));
    }
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sequence " << i);
        const auto& on_disk = on_disks[i];
        const auto served = ShowAll(sequences[i], true);
        ASSERT_EQ(served.size(), on_disk.size());
        for (std::size_t k = 0; k < served.size(); ++k) {
            EXPECT_TRUE(served[k].Planes == on_disk[k].Planes)
                << "load " << k << ": "
                << picture_test::FirstDifference(served[k].Planes, on_disk[k].Planes);
            EXPECT_EQ(served[k].Palette, on_disk[k].Palette) << "load " << k;
            EXPECT_EQ(served[k].DataPosition, on_disk[k].DataPosition) << "load " << k;
        }
    }
}

// The host hears of an open that finds nothing, and of one that finds a
// file it cannot open, with the reason.
class NotingHost : public testing_support::FakeHost {
  public:
    std::vector<std::string> Missing;
    std::vector<std::string> Unreadable;
    void FileNotFound(std::string_view name, const std::filesystem::path& directory) override {
        Missing.push_back(std::string(name) + " in " + directory.string());
    }
    void FileNotReadable(std::string_view name, const std::filesystem::path& path,
                         std::string_view why) override {
        Unreadable.push_back(std::string(name) + " as " + path.filename().string() + ": " +
                             std::string(why));
    }
};

TEST(FileNotFound, IsToldForANameFoundNowhere) {
    NotingHost host;
    picture_test::TempDir dir;
    machine::Machine m{host, dir.Path()};
    auto open = [&](const char* name) {
        machine::Run(m, [&] {
            uint16_t handle = 0;
            if (machine::DosOpen(name, handle)) {
                machine::DosClose(handle);
            }
        });
    };
    open("my.pcx");
    WriteFile(dir.Path() / "MY.PCX", Bytes{1});
    open("my.pcx");
    m.Files().Serve("other.pcx", Bytes{1});
    open("other.pcx");
    std::filesystem::create_directory(dir.Path() / "folder.pcx");
    open("folder.pcx");  // there, though it does not open
    EXPECT_EQ(host.Missing, std::vector<std::string>{"my.pcx in " + dir.Path().string()});
}

TEST(FileNotReadable, IsToldWithTheReasonForANameFoundThatDoesNotOpen) {
    NotingHost host;
    picture_test::TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    machine::Machine m{host, dir.Path()};
    auto open = [&](const char* name) {
        machine::Run(m, [&] {
            uint16_t handle = 0;
            if (machine::DosOpen(name, handle)) {
                machine::DosClose(handle);
            }
        });
    };
    std::filesystem::create_directory(dir.Path() / "folder.pcx");
    open("folder.pcx");
    std::filesystem::create_symlink(dir.Path() / "gone", dir.Path() / "LINK.PCX");
    open("link.pcx");
    WriteFile(dir.Path() / "my.pcx", Bytes{1});
    open("my.pcx");  // opens: nothing to tell
    std::vector<std::string> told = {"folder.pcx as folder.pcx: a folder, not a file",
                                     "link.pcx as LINK.PCX: No such file or directory"};
    std::filesystem::permissions(dir.Path() / "my.pcx", std::filesystem::perms::none);
    // Root reads any file: the open is then made as nobody, where the
    // system lets it change (not under node, whose root reads all).
    const bool root = ::geteuid() == 0;
    if (!root || ::seteuid(65534) == 0) {
        open("my.pcx");
        if (root) {
            ASSERT_EQ(::seteuid(0), 0);
        }
        told.push_back("my.pcx as my.pcx: Permission denied");
    }
    EXPECT_EQ(host.Unreadable, told);
    EXPECT_TRUE(host.Missing.empty());
}

}  // namespace
