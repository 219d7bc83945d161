// The session as the page sees it. Saving: the log as a key script and the
// pictures it names, which the page writes out (a .keys file, or a zip
// with them). Opening: the page hands over the pictures it has (from a
// zip) and the script; the script is read here, under the runner's rules,
// and what it still needs is asked of the user; then it is played at the
// program's next wait (WebHost::QueueOpen).
#include "host/web/session_calls.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/key_script.hpp"
#include "host/session/replay.hpp"
#include "host/web/picture.hpp"
#include "host/web/web_host.hpp"

namespace {

using host::session::PcxBytes;

struct Opening {
    std::vector<std::pair<std::string, PcxBytes>> Given;  // by name, from a zip
    std::optional<host::session::ScriptWithPictures> Script;
    std::vector<size_t> Missing;  // indexes into Script->PictureNames
};

Opening& Pending() {
    static Opening opening;
    return opening;
}

const char* Say(std::string text) {
    static std::string said;
    said = std::move(text);
    return said.c_str();
}

const char* PictureNameSaid(size_t index) {
    return Say(index < Pending().Missing.size()
                   ? Pending().Script->PictureNames[Pending().Missing[index]]
                   : std::string());
}

}  // namespace

namespace host::web {

bool SessionTakesPicture(std::span<const uint8_t> pcx) {
    Opening& opening = Pending();
    if (!opening.Script || opening.Missing.empty()) {
        return false;
    }
    opening.Script->Pictures[opening.Missing.front()] =
        std::make_shared<const std::vector<uint8_t>>(pcx.begin(), pcx.end());
    opening.Missing.erase(opening.Missing.begin());
    return true;
}

}  // namespace host::web

extern "C" {

// Undo (1) or redo (0) at the program's next wait.
EMSCRIPTEN_KEEPALIVE void WebUndo(int undo) {
    host::web::PageHost().QueueUndo(undo != 0);
}

// 1 when there is something to undo, plus 2 when there is something to redo.
EMSCRIPTEN_KEEPALIVE int WebSessionMoments() {
    const host::session::Session& session = host::web::PageHost().Session();
    return (session.CanUndo() ? 1 : 0) | (session.CanRedo() ? 2 : 0);
}

EMSCRIPTEN_KEEPALIVE int WebSessionSteps() {
    return static_cast<int>(host::web::PageHost().Session().Log().Steps());
}

// The log as a key script, each picture named prefix + its name.
EMSCRIPTEN_KEEPALIVE const char* WebSessionScript(const char* prefix) {
    return Say(host::web::PageHost().Session().Script(prefix));
}

EMSCRIPTEN_KEEPALIVE int WebSessionPictureCount() {
    return static_cast<int>(host::web::PageHost().Session().Pictures().size());
}

EMSCRIPTEN_KEEPALIVE const char* WebSessionPictureName(int index) {
    return Say(host::web::PageHost().Session().Pictures().at(static_cast<size_t>(index)).Name);
}

// The picture's PCX bytes, valid until the session changes.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebSessionPictureBytes(int index) {
    return host::web::PageHost().Session().Pictures().at(static_cast<size_t>(index)).Pcx->data();
}

EMSCRIPTEN_KEEPALIVE int WebSessionPictureSize(int index) {
    return static_cast<int>(
        host::web::PageHost().Session().Pictures().at(static_cast<size_t>(index)).Pcx->size());
}

// A session being opened begins: nothing given yet.
EMSCRIPTEN_KEEPALIVE void WebSessionBegin() {
    Pending() = Opening{};
}

// A picture of the session (from its zip) by the name the script gives it.
// An empty answer, or why it is refused: the program reads PCX files only,
// and a saved session's pictures are PCX files as they were served.
EMSCRIPTEN_KEEPALIVE const char* WebSessionGive(const char* name, const uint8_t* bytes,
                                                int length) {
    const std::span<const uint8_t> file(bytes, static_cast<size_t>(length));
    const host::web::FileVerdict verdict = host::web::JudgeFile(file);
    if (verdict.What == host::web::FileVerdict::Action::Refuse) {
        return Say(std::string("picture ") + name + ": " + verdict.Reason);
    }
    if (verdict.What == host::web::FileVerdict::Action::Decode) {
        return Say(std::string("picture ") + name +
                   ": not a PCX file (a saved session's pictures are PCX files)");
    }
    Pending().Given.emplace_back(
        name, std::make_shared<const std::vector<uint8_t>>(file.begin(), file.end()));
    return Say("");
}

// The script's text: an empty answer when it reads, else why not (the
// token and its line). The pictures it names and was not given are then
// WebSessionMissing's.
EMSCRIPTEN_KEEPALIVE const char* WebSessionRead(const char* text) {
    Opening& opening = Pending();
    result::Result<host::KeyScript> script = host::ParseKeyScript(text);
    if (!script) {
        opening = Opening{};
        return Say(script.Error());
    }
    host::session::ScriptWithPictures out;
    out.Steps = std::move(script->Steps);
    out.PictureNames = std::move(script->Pictures);
    out.Pictures.resize(out.PictureNames.size());
    std::vector<size_t> missing;
    for (size_t i = 0; i < out.PictureNames.size(); ++i) {
        for (const auto& [name, pcx] : opening.Given) {
            if (name == out.PictureNames[i]) {
                out.Pictures[i] = pcx;
            }
        }
        if (!out.Pictures[i]) {
            missing.push_back(i);
        }
    }
    opening.Given.clear();
    opening.Script = std::move(out);
    opening.Missing = std::move(missing);
    return Say("");
}

EMSCRIPTEN_KEEPALIVE int WebSessionMissing() {
    return static_cast<int>(Pending().Missing.size());
}

EMSCRIPTEN_KEEPALIVE const char* WebSessionMissingName(int index) {
    return PictureNameSaid(static_cast<size_t>(index));
}

// Plays the session read, all its pictures there, at the next wait: 1 when
// it is queued.
EMSCRIPTEN_KEEPALIVE int WebSessionPlay() {
    Opening& opening = Pending();
    if (!opening.Script || !opening.Missing.empty()) {
        return 0;
    }
    host::web::PageHost().QueueOpen(std::move(*opening.Script));
    opening = Opening{};
    return 1;
}

// A movie of the session so far, played at the program's next wait; the
// page hears of it through web_movie_made.
EMSCRIPTEN_KEEPALIVE void WebSessionMovie() {
    host::web::PageHost().QueueMovie();
}

// Encodes up to count more frames of the movie: the frames still to
// encode, 0 once the file is complete, -1 without a movie.
EMSCRIPTEN_KEEPALIVE int WebMovieStep(int count) {
    host::GifMovie* movie = host::web::PageHost().Movie();
    if (movie == nullptr || !movie->Status()) {
        return -1;
    }
    movie->EncodeSome(static_cast<size_t>(std::max(count, 1)));
    return static_cast<int>(movie->FramesWaiting());
}

// The complete movie's bytes, valid until WebMovieDrop.
EMSCRIPTEN_KEEPALIVE const uint8_t* WebMovieBytes() {
    host::GifMovie* movie = host::web::PageHost().Movie();
    return movie != nullptr && movie->Complete() ? movie->Bytes().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int WebMovieSize() {
    host::GifMovie* movie = host::web::PageHost().Movie();
    return movie != nullptr && movie->Complete() ? static_cast<int>(movie->Bytes().size()) : 0;
}

EMSCRIPTEN_KEEPALIVE void WebMovieDrop() {
    host::web::PageHost().DropMovie();
}

// Gives up on the session being opened.
EMSCRIPTEN_KEEPALIVE void WebSessionDrop() {
    Pending() = Opening{};
}

}  // extern "C"
