// A movie written to a file: under a temporary name, put in place only once
// it is complete, so that a movie cut short never replaces one. The runner's
// alone: the page makes its movies in memory.
#include "host/gif_writer.hpp"
#include "picture_import/picture_import.hpp"

namespace host {

namespace {

class PendingSink : public MovieSink {
  public:
    explicit PendingSink(picture_import::PendingFile file) : file_(std::move(file)) {}
    result::Result<void> Write(std::span<const uint8_t> bytes) override {
        return file_.Write(bytes);
    }
    result::Result<void> Commit() override { return file_.Commit(); }

  private:
    picture_import::PendingFile file_;
};

}  // namespace

GifMovie::GifMovie(const std::filesystem::path& path) : path_(path) {
    result::Result<picture_import::PendingFile> file = picture_import::PendingFile::Create(path);
    if (!file) {
        status_ = result::Fail(file.Error());
        return;
    }
    sink_ = std::make_unique<PendingSink>(std::move(*file));
}

}  // namespace host
