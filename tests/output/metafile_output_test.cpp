// Metafiles from the command line: drawings saved as EMF and WMF keep what the PNG shows, read
// back by our own player and by independent readers; frames, turns, pictures in and out.

#include "output/open_picture.h"
#include "render/metafile_format.h"
#include "render/metafile_player.h"

#include "render/metafile_test_support.h"
#include "support/ink_compare.h"
#include "support/program_run.h"
#include "support/temporary_folder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

std::vector<uint8_t> ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HaveProgram(const std::string &name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; true when it exits with 0.
bool Shell(const std::string &command)
{
    return std::system(command.c_str()) == 0;
}

std::string Quoted(const fs::path &path)
{
    std::string quoted(1, '\'');
    quoted.append(path.string());
    quoted.push_back('\'');
    return quoted;
}

// A drawing with a kind of each family: lines, circle, arc, ellipse, a wide polyline with a
// bulge, a filled solid, and text, in colours.
const char *const KindsDrawing = R"(0
SECTION
2
ENTITIES
0
LINE
8
0
62
1
10
0
20
0
11
100
21
60
0
CIRCLE
8
0
62
5
10
50
20
30
40
20
0
ARC
8
0
62
3
10
120
20
30
40
15
50
0
51
200
0
ELLIPSE
8
0
10
150
20
80
11
30
21
10
40
0.4
41
0
42
6.2831853
0
LWPOLYLINE
8
0
62
6
90
3
43
1.5
10
0
20
90
42
0.5
10
40
20
90
10
60
20
70
0
SOLID
8
0
62
4
10
160
20
0
11
190
21
0
12
160
22
20
13
190
23
20
0
TEXT
8
0
10
10
20
70
40
8
1
Corvane 1:50
0
ENDSEC
0
EOF
)";

class MetafileOutput : public testing::Test {
protected:
    // Runs the program with a settings file of its own; returns its exit status.
    int Corvane(const std::vector<std::string> &arguments)
    {
        const test::ProgramRun run = test::RunCorvane(m_dir, arguments);
        m_errors += run.err;
        return run.status;
    }
    std::string Errors() const { return m_errors; }
    std::string m_errors;
    fs::path Drawing(const std::string &name)
    {
        const fs::path path = m_dir / (name + ".dxf");
        std::error_code ec;
        if (name == "floor")
            fs::copy_file(fs::path(CORVANE_SOURCE_DIR) / "samples/floor.dxf", path, fs::copy_options::overwrite_existing, ec);
        else if (name == "paper_space")
            fs::copy_file(fs::path(CORVANE_FIXTURES_DIR) / "paper_space.dxf", path, fs::copy_options::overwrite_existing, ec);
        else
            std::ofstream(path, std::ios::binary) << KindsDrawing;
        return path;
    }

    test::TemporaryFolder m_folder;
    const fs::path m_dir = m_folder.Path();
};

TEST_F(MetafileOutput, FrameIsThePictureInPixels)
{
    const fs::path drawing = Drawing("floor");
    for (const char *extension : {"emf", "wmf"}) {
        SCOPED_TRACE(extension);
        ASSERT_EQ(Corvane({drawing.string(), std::string("/sa=") + extension, "/sz=4", "/uw=800", "/uh=600", "/noini"}), 0)
            << Errors();
        const std::vector<uint8_t> bytes = ReadBytes(m_dir / (std::string("floor.") + extension));
        const std::optional<MetafileInfo> info = ProbeMetafile(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->width, 800);
        EXPECT_EQ(info->height, 600);
        const ByteReader r(bytes);
        if (std::string(extension) == "wmf") {
            EXPECT_EQ(r.I16(10), 800);
            EXPECT_EQ(r.I16(12), 600);
        } else {
            EXPECT_EQ(r.I32(16), 799);
            EXPECT_EQ(r.I32(20), 599);
        }
    }
    // Turned a quarter, the frame turns with the picture.
    ASSERT_EQ(Corvane({drawing.string(), "/sa=emf", "/sz=4", "/uw=800", "/uh=600", "/rot=90", "/noini"}), 0) << Errors();
    const std::optional<MetafileInfo> turned = ProbeMetafile(ReadBytes(m_dir / "floor.emf"));
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->width, 600);
    EXPECT_EQ(turned->height, 800);
}

TEST_F(MetafileOutput, DrawingsKeepTheirVectors)
{
    // The records of a drawing are vector records, not a picture of it.
    const fs::path drawing = Drawing("kinds");
    ASSERT_EQ(Corvane({drawing.string(), "/sa=emf", "/noini"}), 0) << Errors();
    std::map<uint32_t, int> counts;
    for (const test::RecordSpan &record : test::EmfRecords(ReadBytes(m_dir / "kinds.emf")))
        ++counts[record.type];
    EXPECT_EQ(counts[emf::StretchDiBits], 0);
    EXPECT_GT(counts[emf::LineTo], 0);
    EXPECT_GT(counts[emf::PolyBezierTo16], 0) << "circles, arcs and ellipses stay curves";
    EXPECT_EQ(counts[emf::ExtTextOutW], 1);
    EXPECT_GT(counts[emf::Polygon16] + counts[emf::FillPath], 0);
}

// The drawing's PNG against its metafile read back, by our player and by independent readers.
TEST_F(MetafileOutput, MetafilesShowWhatThePngShows)
{
    struct Case {
        const char *drawing;
        const char *extension;
        const char *rotation; // a "/rot=" value, or empty
    };
    const Case cases[] = {
        {"floor", "emf", ""},       {"floor", "wmf", ""},       {"kinds", "emf", ""},
        {"kinds", "wmf", ""},       {"paper_space", "emf", ""}, {"paper_space", "wmf", ""},
        {"kinds", "emf", "90"},     {"kinds", "wmf", "30"},     {"paper_space", "emf", "180"},
    };
    const bool inkscape = HaveProgram("inkscape");
    const bool wmf2gd = HaveProgram("wmf2gd");
    for (const Case &c : cases) {
        const std::string name =
            std::string(c.drawing) + '.' + c.extension + (*c.rotation ? std::string(" turned ") + c.rotation : "");
        SCOPED_TRACE(name);
        const fs::path folder = m_dir / (std::string(c.drawing) + c.extension + c.rotation);
        fs::create_directories(folder);
        const fs::path drawing = Drawing(c.drawing);
        std::vector<std::string> common = {"/noini", "/tardir=" + folder.string()};
        if (*c.rotation)
            common.push_back(std::string("/rot=") + c.rotation);
        auto run = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end(), common.begin(), common.end());
            return Corvane(arguments);
        };
        ASSERT_EQ(run({drawing.string(), "/sa=png"}), 0) << Errors();
        ASSERT_EQ(run({drawing.string(), std::string("/sa=") + c.extension}), 0) << Errors();
        const fs::path png = folder / (std::string(c.drawing) + ".png");
        const fs::path metafile = folder / (std::string(c.drawing) + '.' + c.extension);

        // Our player, at the size the default settings give the frame.
        const fs::path back = folder / "back";
        ASSERT_EQ(Corvane({metafile.string(), "/sa=png", "/noini", "/tardir=" + back.string()}), 0) << Errors();
        EXPECT_GE(test::InkF1(png, back / (std::string(c.drawing) + ".png")), 0.9) << "our player";

        if (inkscape) {
            const fs::path exported = folder / "inkscape.png";
            ASSERT_TRUE(Shell("inkscape " + Quoted(metafile) + " --export-type=png --export-background=white "
                            "--export-background-opacity=1 --export-filename=" + Quoted(exported) + " >/dev/null 2>&1"));
            EXPECT_GE(test::InkF1(png, exported), 0.9) << "Inkscape";
        }
        // libwmf's picture is measured only by the shared tools' comparison: the plain stretch
        // of the fallback measure does not line its picture up with ours.
        if (wmf2gd && test::HasSharedInkCompare() && std::string(c.extension) == "wmf") {
            // libwmf draws dashed pens with dashes of its own lengths, which moves ink along the
            // dashed lines of a drawing; the rest is in place.
            const QImage reference(QString::fromStdString(png.string()));
            const fs::path exported = folder / "wmf2gd.png";
            ASSERT_TRUE(Shell("wmf2gd --maxwidth=" + std::to_string(reference.width()) + " --maxheight=" +
                              std::to_string(reference.height()) + " --maxpect -t png -o " + Quoted(exported) + ' ' +
                              Quoted(metafile) + " >/dev/null 2>&1"));
            EXPECT_GE(test::InkF1(png, exported), 0.8) << "libwmf";
        }
    }
    if (!test::HasSharedInkCompare())
        GTEST_SKIP() << "without the shared tools' ink comparison beside the checkout, libwmf's picture was not "
                        "compared; everything else was checked";
    if (!inkscape || !wmf2gd)
        GTEST_SKIP() << "without " << (!inkscape ? "inkscape " : "") << (!wmf2gd ? "wmf2gd " : "")
                     << "(tools/bootstrap.sh --tests installs them) the independent readers were not asked";
}

TEST_F(MetafileOutput, PicturesGoIntoMetafilesAndComeOut)
{
    // A PNG becomes a metafile holding one bitmap; the metafile back to a PNG gives the pixels.
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        picture.setPixelColor(x, x * 3 / 4, Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((m_dir / "pic.png").string())));
    for (const char *extension : {"emf", "wmf"}) {
        SCOPED_TRACE(extension);
        const fs::path out = m_dir / extension;
        ASSERT_EQ(Corvane({(m_dir / "pic.png").string(), std::string("/sa=") + extension, "/sz=5", "/noini",
                           "/tardir=" + out.string()}),
                  0)
            << Errors();
        const fs::path metafile = out / (std::string("pic.") + extension);
        const std::vector<uint8_t> bytes = ReadBytes(metafile);
        const std::vector<test::RecordSpan> records =
            std::string(extension) == "emf" ? test::EmfRecords(bytes) : test::WmfRecords(bytes);
        const uint32_t bitmap = std::string(extension) == "emf" ? uint32_t{emf::StretchDiBits} : uint32_t{wmf::StretchDib};
        EXPECT_EQ(std::count_if(records.begin(), records.end(), [&](const auto &r) { return r.type == bitmap; }), 1);

        // A metafile is drawn at the size the settings ask, here its own.
        ASSERT_EQ(Corvane({metafile.string(), "/sa=png", "/sz=4", "/uw=40", "/uh=30", "/noini",
                           "/tardir=" + (out / "back").string()}),
                  0)
            << Errors();
        const QImage back(QString::fromStdString((out / "back/pic.png").string()));
        ASSERT_EQ(back.size(), picture.size());
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB888), picture);
    }
}

TEST_F(MetafileOutput, InfoListsTheRecordsThePlayerSkips)
{
    // A header of a 10 x 10 picture, a record of a type no one defines and one the player does
    // not draw, then the end.
    ByteWriter out;
    const std::vector<std::pair<uint32_t, std::vector<int32_t>>> records = {
        {emf::Header, {0, 0, 9, 9, 0, 0, 265, 265, static_cast<int32_t>(emf::Signature), 0x10000, 0, 0, 1, 0, 0, 0, 960,
                       960, 254, 254}},
        {300, {1}},
        {emf::GradientFill, {0, 0, 0, 0, 0, 0, 0}},
        {emf::Eof, {0, 16, 20}},
    };
    for (const auto &[type, fields] : records) {
        out.U32(type);
        out.U32(static_cast<uint32_t>(8 + fields.size() * 4));
        for (int32_t v : fields)
            out.I32(v);
    }
    const fs::path path = m_dir / "other.emf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(out.Data().data()), static_cast<std::streamsize>(out.Size()));
    ASSERT_TRUE(Shell(Quoted(CORVANE_BINARY) + " --info " + Quoted(path) + " > " + Quoted(m_dir / "info.txt")));
    std::ifstream in(m_dir / "info.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("format: EMF\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("size: 10 x 10\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("unknown records: EMR_GRADIENTFILL=1 EMR_300=1\n"), std::string::npos) << text.str();
}

} // namespace
} // namespace corvane
