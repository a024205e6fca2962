// Whole-file writes never leave a half-written target: a failure at any point keeps
// the target as it was and leaves no temporary file behind.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TestFiles.h"
#include "esm/core/EsmFile.h"
#include "esm/core/EsmSubBase.h"
#include "support/ErrorHandler.h"
#include "support/SafeFile.h"

namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemErrorHandler.ClearErrors();
    m_Folder = TempPath("safe_write");
    std::filesystem::create_directories(m_Folder);
    m_Target = m_Folder + "/target.esp";
    WriteFileBytes(m_Target, "the old file");
  }
  void TearDown() override {
    chmod(m_Folder.c_str(), 0755);
    std::filesystem::remove_all(m_Folder);
    SystemErrorHandler.ClearErrors();
  }
  // The folder holds the target and nothing else.
  void ExpectOnlyTheTarget() const {
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder)) {
      ++entries;
      EXPECT_EQ(entry.path().string(), m_Target);
    }
    EXPECT_EQ(entries, 1);
  }
  // A file of `records` records of 1 KiB each.
  static void FillFile(CEsmFile& file, int32_t records) {
    static const uint8_t s_Block[1024] = {1};
    for (int32_t i = 0; i < records; ++i) {
      CEsmRecord* pRecord = file.CreateNewRecord(MakeEsmType("ZZZZ"));
      pRecord->AddNewSubRecord(MakeEsmType("DATA"))->SetData(s_Block, sizeof(s_Block));
    }
  }
  std::string m_Folder;
  std::string m_Target;
};

TEST_F(SafeFileTest, CommitReplacesTheTargetKeepingItsPermissions) {
  chmod(m_Target.c_str(), 0640);
  CEsmFile file;
  FillFile(file, 3);
  ASSERT_TRUE(file.Write(m_Target.c_str()));
  size_t expected = 0;
  for (CEsmRecord* pRecord : file.GetRecords()) expected += 16 + static_cast<size_t>(pRecord->CalculateSize());
  EXPECT_EQ(std::filesystem::file_size(m_Target), expected);
  struct stat info;
  ASSERT_EQ(stat(m_Target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ExpectOnlyTheTarget();
}

TEST_F(SafeFileTest, AbandonedOrUncommittedWritesLeaveTheTarget) {
  {
    CSafeFile out;
    ASSERT_TRUE(out.Open(m_Target.c_str()));
    std::fputs("half of a new file", out.GetStream());
  }  // never committed
  EXPECT_EQ(ReadFileText(m_Target), "the old file");
  ExpectOnlyTheTarget();
}

TEST_F(SafeFileTest, AFullDiskKeepsTheTargetAndRemovesTheNewFile) {
  CEsmFile file;
  FillFile(file, 64);  // 66 KiB against a limit of 16 KiB
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 16 * 1024;
  sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);  // a short write instead of the signal
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = file.Write(m_Target.c_str());
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_GT(SystemErrorHandler.GetNumErrors(), 0);
  EXPECT_EQ(ReadFileText(m_Target), "the old file");
  ExpectOnlyTheTarget();
}

// The superuser writes into any folder: the write then runs in a child process that
// has given up the capabilities that pass over file permissions.
bool DropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    data[capability / 32].effective &= ~(1u << (capability % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

TEST_F(SafeFileTest, AFolderThatCannotBeWrittenKeepsTheTarget) {
  ASSERT_EQ(chmod(m_Folder.c_str(), 0555), 0);
  CEsmFile file;
  FillFile(file, 1);
  if (geteuid() == 0) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(!DropPermissionOverride() ? 2 : file.Write(m_Target.c_str()) ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "the capabilities could not be given up";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
  } else {
    EXPECT_FALSE(file.Write(m_Target.c_str()));
  }
  chmod(m_Folder.c_str(), 0755);
  EXPECT_EQ(ReadFileText(m_Target), "the old file");
  ExpectOnlyTheTarget();
}

}  // namespace

namespace {
// Writes `text` to `path` through the safe write.
bool WriteSafely(const std::string& path, const std::string& text) {
  CSafeFile out;
  if (!out.Open(path.c_str())) return false;
  std::fputs(text.c_str(), out.GetStream());
  return out.Commit();
}
}  // namespace

TEST_F(SafeFileTest, ALinkKeepsPointingAtTheFileItNamesAndADeviceIsWrittenStraight) {
  // Through a link: the file it names gets the new bytes, the link stays a link.
  const std::string link = m_Folder + "/link.esp";
  std::filesystem::create_symlink("target.esp", link);
  ASSERT_TRUE(WriteSafely(link, "the new file"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileText(m_Target), "the new file");
  // A device (or a pipe, or standard output) is no file to replace: it is written to.
  ASSERT_TRUE(WriteSafely("/dev/null", "nothing"));
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  // A folder is refused.
  EXPECT_FALSE(WriteSafely(m_Folder, "no"));
  EXPECT_TRUE(std::filesystem::is_directory(m_Folder));
}

namespace {
// How many of this process's descriptors hold a file that was removed.
int CountRemovedHeld() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.ends_with(" (deleted)")) ++count;
  }
  return count;
}
}  // namespace

TEST_F(SafeFileTest, AReplacedFileIsKeptFromItsSizeOnAndLetGoApart) {
  const int before = CountRemovedHeld();
  CSafeFile::KeepReplaced(100);
  // Below the size: freed in the commit, as always.
  ASSERT_TRUE(WriteSafely(m_Target, std::string(150, 'n')));
  EXPECT_EQ(CountRemovedHeld(), before);
  // From the size on: the old file stays open, out of the folder, until let go.
  ASSERT_TRUE(WriteSafely(m_Target, "the new file"));
  EXPECT_EQ(CountRemovedHeld(), before + 1);
  EXPECT_EQ(ReadFileText(m_Target), "the new file");
  ExpectOnlyTheTarget();
  CSafeFile::LetGoOfReplaced();
  CSafeFile::KeepReplaced(0);
  EXPECT_EQ(CountRemovedHeld(), before);
  // Off again: nothing kept.
  WriteFileBytes(m_Target, std::string(200, 'o'));
  ASSERT_TRUE(WriteSafely(m_Target, "newer"));
  EXPECT_EQ(CountRemovedHeld(), before);
  EXPECT_EQ(ReadFileText(m_Target), "newer");
}
