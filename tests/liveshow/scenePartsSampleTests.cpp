// The sample show holds every picture and scene the twelve scenes of the live show load, each
// under the exact name the program asks for (the file layer's case-insensitive fall-back would
// otherwise hide a wrong name on a case-sensitive disk); and with every file missing the scenes
// report it and draw what they can.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/String.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "liveshow/PartSTD1.h"
#include "liveshow/PartSTD10.h"
#include "liveshow/PartSTD11.h"
#include "liveshow/PartSTD12.h"
#include "liveshow/PartSTD2.h"
#include "liveshow/PartSTD3.h"
#include "liveshow/PartSTD4.h"
#include "liveshow/PartSTD5.h"
#include "liveshow/PartSTD6.h"
#include "liveshow/PartSTD7.h"
#include "liveshow/PartSTD8.h"
#include "liveshow/PartSTD9.h"
#include "scenePartTestSupport.h"

namespace {

// Filled by noteOpened during the first test. It sits outside the test because noteOpened receives
// only the path.
std::vector<std::string> opened;

// Copies the characters by length, so an entry stays valid after the String passed in is gone.
void noteOpened(const String& path) { opened.emplace_back(path.getText(), size_t(path.getLength())); }

} // namespace

TEST_F(RecordingSceneTest, EveryFileTheScenesOpenExistsUnderTheExactName)
{
    // A repeated run in the same process would otherwise check the paths of the run before.
    opened.clear();
    wFileServices& services = fileServices();
    // The previous hook is kept and put back below, so that reads in later tests do not land in
    // this list.
    auto keep = services.recordRead;
    services.recordRead = noteOpened;
    {
        // The inner block destroys all the scenes before the hook is put back, so the recording
        // spans their whole life.
        PartSTD1 p1(owner.get());
        p1.init();
        PartSTD2 p2(owner.get());
        p2.init();
        PartSTD3 p3(owner.get());
        p3.init();
        PartSTD4 p4(owner.get());
        p4.init();
        PartSTD5 p5(owner.get());
        p5.init();
        PartSTD6 p6(owner.get());
        p6.init();
        PartSTD7 p7(owner.get());
        p7.init();
        PartSTD8 p8(owner.get());
        p8.init();
        PartSTD9 p9(owner.get());
        p9.init();
        PartSTD10 p10(owner.get());
        p10.init();
        PartSTD11 p11(owner.get());
        p11.init();
        PartSTD12 p12(owner.get());
        p12.init();
        // Pictures loaded at the first draw count as well.
        p1.warmUp();
        p2.warmUp();
        p3.warmUp();
        p4.warmUp();
        p5.warmUp();
        p6.warmUp();
        p7.warmUp();
        p8.warmUp();
        p9.warmUp();
        p10.warmUp();
        p11.warmUp();
        p12.warmUp();
    }
    services.recordRead = keep;
    // Without this count the loop below would pass with nothing checked if the hook was not
    // called.
    EXPECT_GT(opened.size(), 30u);
    for (const std::string& path : opened) {
        std::filesystem::path p(path);
        bool exact = false;
        std::error_code error;
        // Comparing with the names listed in the folder keeps the case strict: a request for
        // sky.png does not match an entry Sky.png, even on a disk that would open it. A folder
        // that can't be opened sets the error and yields no entries, so the path fails the check
        // instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), error))
            if (entry.path().filename() == p.filename()) exact = true;
        EXPECT_TRUE(exact) << path;
    }
}

TEST_F(RecordingSceneTest, WithEveryFileMissingTheScenesReportAndDrawWhatTheyCan)
{
    // mkdtemp writes the unique name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/showemptyXXXXXX";
    std::filesystem::path empty = mkdtemp(pattern);
    String folder = String(empty.string().c_str()) + "/";
    // Set before the scenes are constructed, so that their constructors and init both see the
    // empty folder.
    for (const char* key : {"texturePath", "vrmlPath", "objectPath", "miscPath"}) demoConfig.setString(key, folder);
    {
        PartSTD1 p1(owner.get());
        p1.init();
        PartSTD2 p2(owner.get());
        p2.init();
        PartSTD3 p3(owner.get());
        p3.init();
        PartSTD4 p4(owner.get());
        p4.init();
        PartSTD5 p5(owner.get());
        p5.init();
        PartSTD6 p6(owner.get());
        p6.init();
        PartSTD7 p7(owner.get());
        p7.init();
        PartSTD8 p8(owner.get());
        p8.init();
        PartSTD9 p9(owner.get());
        p9.init();
        PartSTD10 p10(owner.get());
        p10.init();
        PartSTD11 p11(owner.get());
        p11.init();
        PartSTD12 p12(owner.get());
        p12.init();
        // Checked before the first update or render, so the reports must come from setting the
        // scenes up. The quit request does not end the test, and drawing goes on below.
        EXPECT_TRUE(log.quit());
        EXPECT_GT(log.count("Object not found"), 0) << log.joined();
        // Every key held, so that everything a key shows is drawn too.
        for (int slot = 12; slot <= 16; slot++) owner->press(slot);
        std::vector<ScenePart*> parts{&p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9, &p10, &p11, &p12};
        for (ScenePart* part : parts) {
            // The owner must know the current scene before it draws, since a re-render request
            // goes to the shown one.
            owner->shown = part;
            part->update(0.5);
            for (int pass : {passNormal, passScreenFilter, passGlow}) part->render(nullptr, pass);
        }
        owner->shown = nullptr;
        // Inside the block, so that whatever the passes left queued is drawn while the scenes
        // still exist.
        renderer().drawDeferred();
    }
    std::filesystem::remove_all(empty);
    // The missing files and the quit request were expected here and should not stay behind in the
    // log.
    log.clear();
}
