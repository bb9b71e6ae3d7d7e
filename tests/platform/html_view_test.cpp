// The HTML viewer control on the headless host: taking a page from a
// stream, asking for its pictures, and which links it follows.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/toolkit/headless/headless_toolkit.h"
#include "platform/toolkit/toolkit_html.h"

namespace {

// The smallest form that can own the control; the view is built with the form as its owner, so it
// can't exist on its own.
class TViewForm : public TForm {
public:
    explicit TViewForm(TApplication& application) : TForm(application, "ViewForm"), hv(*this, "hv") {}
    THtmlView hv;
};

class HtmlViewTest : public ::testing::Test {
protected:
    // The order of these members matters: the application is built on the host and the form by the
    // application, and destruction runs the other way, so the host outlives both.
    THeadlessToolkit host;
    TApplication application{host};
    TViewForm& form = application.CreateForm<TViewForm>();
};

// Writing leaves the position at the end of the stream, and the stream is returned that way, so a
// reader that doesn't go back to the start finds nothing.
TMemoryStream StreamOf(const std::string& text) {
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    return stream;
}

}  // namespace

TEST_F(HtmlViewTest, TakesTheWholeStreamAndAsksForEachPictureOnce) {
    TMemoryStream page = StreamOf("<p>Hi <img src=a.jpg><img src=b.gif><img src=a.jpg>");
    TMemoryStream picture = StreamOf("JPEG bytes");
    std::vector<std::string> asked;
    // The handler answers by setting the stream pointer, which it gets by reference; leaving it
    // alone means there is no such picture. The stream it hands over here belongs to the test.
    form.hv.OnImageRequest = [&](TObject& sender, const std::string& src, TMemoryStream*& stream) {
        EXPECT_EQ(&sender, &form.hv);
        asked.push_back(src);
        // The page was read before the first request, so its stream may be reused.
        if (src == "a.jpg") stream = &picture;
    };
    // Left at its end: the view reads from the start all the same.
    form.hv.LoadFromStream(page);
    EXPECT_EQ(asked, (std::vector<std::string>{"a.jpg", "b.gif"}));
    // Must hold before the next line dereferences the pointer for both ends of the range.
    ASSERT_NE(form.hv.PictureData("a.jpg"), nullptr);
    EXPECT_EQ(std::string(form.hv.PictureData("a.jpg")->begin(), form.hv.PictureData("a.jpg")->end()), "JPEG bytes");
    // A picture that was asked for but not supplied reads the same as one never asked for.
    EXPECT_EQ(form.hv.PictureData("b.gif"), nullptr);
    // The paragraph is never closed, so the text and all three pictures are inside it and the body
    // has one child.
    ASSERT_EQ(form.hv.Document().Body.Children.size(), 1u);
    EXPECT_EQ(form.hv.Document().Body.Children[0]->Tag, "p");

    // A new page forgets the old one's pictures.
    TMemoryStream empty;
    form.hv.LoadFromStream(empty);
    EXPECT_TRUE(form.hv.Document().Body.Children.empty());
    EXPECT_EQ(form.hv.PictureData("a.jpg"), nullptr);
}

TEST_F(HtmlViewTest, AFailingRequestLeavesThePageAsFarAsLoaded) {
    TMemoryStream page = StreamOf("text<img src=a.jpg><img src=b.jpg>");
    int requests = 0;
    form.hv.OnImageRequest = [&](TObject&, const std::string&, TMemoryStream*&) {
        ++requests;
        throw std::runtime_error("damaged archive");
    };
    EXPECT_THROW(form.hv.LoadFromStream(page), std::runtime_error);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(form.hv.Document().Body.Children.size(), 3u);
}

TEST_F(HtmlViewTest, FollowsOnlyWebAndMailAddresses) {
    const struct {
        const char* address;
        const char* opened;  // nullptr: not followed
    } cases[] = {
        {"http://www.example.com/", "http://www.example.com/"},
        {" HTTPS://Example.com/a?b=c ", "HTTPS://Example.com/a?b=c"},
        {"mailto:support@example.com", "mailto:support@example.com"},
        {"http://", nullptr},
        {"file:///c:/windows/system32/calc.exe", nullptr},
        {"c:\\windows\\notepad.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"readme.txt", nullptr},
        {"#top", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // The host adds up its shell calls, so without this a call from an earlier row would count
        // for the next one.
        host.ShellCalls.clear();
        form.hv.FollowLink(c.address);
        // Rows with no opened address end here, because the comparison below would otherwise build
        // its expected call from a null pointer.
        if (!c.opened) {
            EXPECT_TRUE(host.ShellCalls.empty()) << c.address;
            continue;
        }
        ASSERT_EQ(host.ShellCalls.size(), 1u) << c.address;
        EXPECT_EQ(host.ShellCalls[0], (TShellCall{true, c.opened, "", "", swShow})) << c.address;
    }
}
