// Renders a page in the closing page's HTML view and saves what the view
// shows as a BMP file: our half of each pair that compare_pages.sh puts
// side by side with a browser's. Pictures come from the page's folder, as
// the closing page takes them from its archive.
//
//   render_page PAGE OUT.bmp WIDTH HEIGHT
//
// WIDTH and HEIGHT are the page's area, inside the view's frame of one pixel.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/toolkit/toolkit.h"
#include "platform/toolkit/toolkit_html.h"
#include "platform/toolkit/win32/toolkit_win32.h"
#include "support/window_shot.h"

namespace {

class TPageForm : public TForm {
public:
    TPageForm(TApplication& application) : TForm(application, "PageForm"), hv(*this, "hv") {}
    THtmlView hv;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: render_page PAGE OUT.bmp WIDTH HEIGHT\n");
        return 2;
    }
    const std::string page = argv[1];
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const size_t slash = page.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? "" : page.substr(0, slash + 1);

    TWin32Host host;
    TApplication application{host};
    TPageForm& form = application.CreateForm<TPageForm>();
    form.SetClientSize(width + 2, height + 2);
    form.hv.SetBounds(0, 0, width + 2, height + 2);
    TMemoryStream picture;
    form.hv.OnImageRequest = [&](TObject&, const std::string& src, TMemoryStream*& stream) {
        const std::string bytes = ReadFile(folder + src);
        if (bytes.empty()) return;
        picture.SetSize(0);
        picture.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream = &picture;
    };
    form.Show();
    const std::string text = ReadFile(page);
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
    form.hv.LoadFromStream(stream);

    const TWindowShot whole = ShootClientArea(TWin32Host::FormWindow(&form));
    TWindowShot inside;
    inside.Width = std::min(width, whole.Width - 2);
    inside.Height = std::min(height, whole.Height - 2);
    for (int y = 0; y < inside.Height; ++y)
        for (int x = 0; x < inside.Width; ++x) inside.Pixels.push_back(whole.At(x + 1, y + 1));
    return SaveShot(inside, argv[2]) ? 0 : 1;
}
