// Every dialog of the menu drawn on offscreen GL in both languages, over the
// real menu. Each picture goes to <build>/render-output for a person to look
// at; the test checks that the font has every character the dialog shows (no
// empty boxes), that every text and button lies inside its panel and the
// panel inside the screen, and that the panel really shows its text.
#include <SDL_ttf.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Classes/core/Util.h"
#include "Classes/effects/ToastBox.h"
#include "Classes/popups/AdAppPopup.h"
#include "Classes/popups/CommonPopup.h"
#include "Classes/popups/OptionPopup.h"
#include "Classes/popups/PopupFamily.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/store/UserDefault.h"
#include "engine/tests/support/render_gl.h"
#include "engine/ui/MenuItem.h"
#include "tests/support/app_fixture.h"
#include "tests/support/dialog_support.h"
#include "tests/support/golden.h"

using namespace engine;
using rendertest::Picture;

namespace {

/// UTF-8 to code points (the texts here are well-formed).
std::u32string codePoints(const std::string& s) {
    // The lead byte gives the length n, and its mask 0xFF >> (n + 1) strips the length bits; each
    // following byte adds six bits. For 앱, the bytes EC 95 B1 give n = 3, then 0xC, 0x315 and
    // 0xC571.
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        // The size check keeps a sequence cut off at the end from reading past the string; i may
        // then pass the size, which also ends the outer loop.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Adds to the app fixture an offscreen GL context, a private writable folder and the dialogs'
// font, opened directly so that its glyphs can be queried. Each test builds a dialog and hands it
// to check() with the node that counts as its panel.
class DialogScreens : public rendertest::WithOffscreenGL<AppTest> {
protected:
    void SetUp() override {
        WithOffscreenGL::SetUp();
        // A skip in the base set-up only returns from that function, so it has to be asked for
        // here before any more is set up.
        if (IsSkipped()) return;
        // The process id keeps test processes that run side by side out of each other's folder.
        dataDir =
            std::filesystem::temp_directory_path() / ("dialog_screens_" + std::to_string(::getpid()) + "/");
        std::filesystem::create_directories(dataDir);
        FileUtils::getInstance().setWritablePath(dataDir.string());
        if (TTF_WasInit() == 0) TTF_Init();
        font = TTF_OpenFont(FileUtils::getInstance().fullPathForFilename(popup::kFont).c_str(), 25);
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when the font may still be null.
        if (font) TTF_CloseFont(font);
        AppTest::TearDown();
        FileUtils::getInstance().setWritablePath("");
        std::filesystem::remove_all(dataDir);
    }

    /// Draws the dialog over the menu's picture and checks what every dialog must get right.
    void check(const std::string& name, const RefPtr<Layer>& dialog, Node* panel) {
        // The dialog goes above the picture at z-order 180, and layout is measured only after the
        // clock has run, because a panel that is still opening is drawn at another scale.
        Scene* scene = Scene::create();
        Sprite* back = Sprite::create("tamiro_3_back.jpg");
        ASSERT_NE(back, nullptr);
        back->setAnchorPoint({0, 0});
        scene->addChild(back);
        scene->addChild(dialog, 180);
        run.start(scene);
        run.advance(0.5);  // opening animations are done

        const Rect screenBox{0, 0, 1024, 614};
        const Rect panelBox = dialogtest::boxOnScreen(panel);
        EXPECT_TRUE(inside(panelBox, screenBox)) << name << ": the panel leaves the screen";
        for (Label* label : dialogtest::labels(dialog)) {
            for (char32_t cp : codePoints(label->getString())) {
                // Line breaks and spaces draw nothing, so a missing glyph for them would show no
                // empty box.
                if (cp == U'\n' || cp == U' ') continue;
                EXPECT_TRUE(TTF_GlyphIsProvided32(font, Uint32(cp)))
                    << name << ": no glyph for U+" << std::hex << uint32_t(cp) << " in "
                    << label->getString();
            }
            // A caption stays on its button, every other text on the panel.
            Node* holder = panel;
            // Climbs from the label towards the panel and keeps the last menu item met, so a
            // caption nested inside a button's picture is measured against the whole button. With
            // no menu item on the way, the panel stays the holder.
            for (Node* n = label->getParent(); n && n != panel; n = n->getParent())
                if (dynamic_cast<MenuItem*>(n)) holder = n;
            EXPECT_TRUE(inside(dialogtest::boxOnScreen(label), dialogtest::boxOnScreen(holder)))
                << name << ": \"" << label->getString() << "\" overflows its " << holder->getTypeName();
            EXPECT_TRUE(inside(dialogtest::boxOnScreen(holder), screenBox)) << name;
        }
        // Texts that share the panel do not run into each other.
        const auto all = dialogtest::labels(dialog);
        // Each pair is compared once. Only direct children of the panel count, so a button's
        // caption, which also exists in its pressed picture at nearly the same place, is not taken
        // for a collision.
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j) {
                if (all[i]->getParent() != panel || all[j]->getParent() != panel) continue;
                EXPECT_FALSE(dialogtest::boxOnScreen(all[i]).intersectsRect(dialogtest::boxOnScreen(all[j])))
                    << name << ": \"" << all[i]->getString() << "\" runs into \"" << all[j]->getString()
                    << "\"";
            }
        }
        // GL calls act on the current context, so it is made current before drawing and reading
        // back. The picture must be saved before checkShot, which is given the path of the saved
        // file.
        context_->makeCurrent();
        context_->renderScene();
        const Picture p{context_->getWidth(), context_->getHeight(), context_->readPixels()};
        rendertest::savePicture(p, "dialog_" + name);
        // The screen as it was looked at and kept: a panel, text or button that moves, changes colour or
        // goes missing fails here.
        const golden::Outcome outcome =
            golden::checkShot(rendertest::outputPath("dialog_" + name), "dialog_screens", name + ".png");
        EXPECT_TRUE(outcome.ok) << outcome.message;
    }
    // Half a point of slack on each side absorbs rounding: on the 1024-point screen, a box from
    // -0.5 to 1024.5 still counts as inside.
    static bool inside(const Rect& inner, const Rect& outer) {
        return inner.getMinX() >= outer.getMinX() - 0.5f && inner.getMaxX() <= outer.getMaxX() + 0.5f &&
               inner.getMinY() >= outer.getMinY() - 0.5f && inner.getMaxY() <= outer.getMaxY() + 0.5f;
    }
    // Has to be called before the dialog is made, as the tests do, since the notices, settings and
    // promotion take no language argument.
    void language(bool korean) { UserDefault::getInstance()->setIntegerForKey("is_korean", korean ? 1 : 0); }

    TTF_Font* font = nullptr;
    std::filesystem::path dataDir;
};

const bool kLanguages[] = {true, false};
std::string suffix(bool korean) {
    return korean ? "_ko" : "_en";
}

TEST_F(DialogScreens, ExitQuestion) {
    const RefPtr<ToastBox> box = makeRef<ToastBox>(nullptr, "앱을 종료할까요?", "아니요", "종료", true);
    check("exit_question", box, box->getPanel());
}

TEST_F(DialogScreens, UpdateMessage) {
    // The message box receives its texts from the caller, so the language is chosen here by
    // argument and the stored key is not touched.
    for (bool korean : kLanguages) {
        const RefPtr<ToastBox> box = makeRef<ToastBox>(nullptr,
                                 korean ? "새로운 버전으로 업데이트해 주세요." : "Please Update new version.",
                                 korean ? "확인" : "Ok", "", true);
        check("update" + suffix(korean), box, box->getPanel());
    }
}

TEST_F(DialogScreens, LongMessageWraps) {
    const RefPtr<ToastBox> box =
        makeRef<ToastBox>(nullptr,
                     "네트워크 연결이 불안정해요. 잠시 후 다시 시도해 주세요. 계속되면 앱을 종료하고 다시 "
                     "실행해 주세요. 그래도 안 되면 알려 주세요.",
                     "아니요", "종료", false);
    check("long_message", box, box->getPanel());
}

TEST_F(DialogScreens, Notices) {
    for (bool korean : kLanguages) {
        language(korean);
        for (E_POPUP kind : {NETWORK_ERROR, MAINTENANCE}) {
            const RefPtr<CommonPopup> notice = makeRef<CommonPopup>(kind, nullptr);
            check(std::string(kind == NETWORK_ERROR ? "network" : "maintenance") + suffix(korean), notice,
                  notice->getPanel());
        }
    }
}

TEST_F(DialogScreens, Settings) {
    for (bool korean : kLanguages) {
        language(korean);
        const RefPtr<OptionPopup> options = makeRef<OptionPopup>(CATEGORY_TWO, nullptr);
        check("settings" + suffix(korean), options, options->getPanel());
    }
}

TEST_F(DialogScreens, Promotion) {
    for (bool korean : kLanguages) {
        language(korean);
        PopupInfo info;
        info.package = "com.maker.other";
        info.img = "promo.png";
        info.imgText = korean ? "타미로와 함께 색칠 놀이를 해요!" : "Colour the world with Tamiro!";
        // The picture has to be in the writable folder before the popup is built; without it the
        // popup has no content.
        dialogtest::writePng((dataDir / info.img).string(), 720, 460);
        Util::getInstance()->popupList = {info};
        const RefPtr<AdAppPopup> promotion = makeRef<AdAppPopup>();
        // Stops the test here, because a popup without content has no picture to serve as the
        // panel in check().
        ASSERT_TRUE(promotion->hasContent());
        check("promotion" + suffix(korean), promotion, promotion->getPicture());
    }
}

}  // namespace
