// The runtime data tree the build made: its object scripts read with every name found, and two
// builds from the same sources give the same bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/engine/core/temp_folder.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

const std::string kBuild = ZOR_BUILD_DIR;
const std::string kSource = std::string(ZOR_TEST_DATA) + "/../..";

int RunIn(const std::string& folder, const std::string& command) {
    const std::string line = "cd '" + folder + "' && " + command + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Builds the tree from the sources into folder as the build does.
int BuildTree(const std::string& folder) {
    return RunIn(folder, "cmake -DSOURCE='" + kSource + "/content' -DTOOLS='" + kBuild +
                             "/tools' -DTREE='" + folder + "' -P '" + kSource +
                             "/content/build_tree.cmake'");
}

// Every file below the folder by its relative path, with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path().string());
        }
    }
    return files;
}

TEST(DataTree, ObjectScriptsReadWithEveryModelAndShaderFound) {
    const fs::path scripts = fs::path(kBuild) / "scripts/elements";
    ASSERT_TRUE(fs::is_directory(scripts));
    int count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(scripts)) {
        if (entry.path().extension() != ".msc") {
            continue;
        }
        ++count;
        const std::string relative = "scripts/elements/" + entry.path().filename().string();
        EXPECT_EQ(RunIn(kBuild, "'" + kBuild +
                                    "/tools/objscript' --gfx scripts/gfx/gfx.vsc --shaders "
                                    "scripts/shaders/shaders.shd '" +
                                    relative + "'"),
                  0)
            << relative;
    }
    EXPECT_EQ(count, 6);
    EXPECT_TRUE(fs::is_directory(fs::path(kBuild) / "data/labs"));
}

TEST(DataTree, TwoBuildsGiveTheSameBytesAndStaySmall) {
    TempFolder first, second;
    ASSERT_TRUE(first.Ok() && second.Ok());
    ASSERT_EQ(BuildTree(first.Root()), 0);
    ASSERT_EQ(BuildTree(second.Root()), 0);
    const std::map<std::string, std::string> a = Files(first.Root());
    const std::map<std::string, std::string> b = Files(second.Root());
    ASSERT_EQ(a.size(), b.size());
    size_t bytes = 0;
    for (const auto& [path, content] : a) {
        const auto other = b.find(path);
        ASSERT_NE(other, b.end()) << path;
        EXPECT_TRUE(other->second == content) << path << " differs between two builds";
        bytes += content.size();
    }
    EXPECT_LT(bytes, 50u * 1024 * 1024);
}

// The start screen, the laboratory, the catalogue's element templates and the laboratory with
// each of its eight walls as the game's cameras see them, kept in build/artefacts for a person to
// look at; each must show more than the clear colour.
TEST(DataTree, PicturesOfTheStartScreenTheLaboratoryTheCatalogueAndTheWalls) {
    const std::string artefacts = kBuild + "/artefacts";
    fs::create_directories(artefacts);
    std::vector<std::string> pictures = {artefacts + "/start_screen.png",
                                         artefacts + "/laboratory.png",
                                         artefacts + "/catalogue.png", artefacts + "/machines.png"};
    for (const char* wall :
         {"bricks", "concrete", "paper", "wall_paper", "metal", "schist", "cork", "pool"}) {
        pictures.push_back(artefacts + "/background_" + wall + ".png");
    }
    for (const std::string& picture : pictures) {
        fs::remove(picture);
    }
    ASSERT_EQ(RunIn(kBuild, "SDL_VIDEODRIVER=offscreen '" + kBuild + "/tools/scenepic' . '" +
                                pictures[0] + "' '" + pictures[1] + "' '" + pictures[2] + "' '" +
                                pictures[3] + "' '" + artefacts + "'"),
              0);
    for (const std::string& picture : pictures) {
        int w = 0, h = 0, n = 0;
        unsigned char* rgb = stbi_load(picture.c_str(), &w, &h, &n, 3);
        ASSERT_NE(rgb, nullptr) << picture;
        EXPECT_EQ(w, 1024);
        EXPECT_EQ(h, 768);
        size_t lit = 0;
        for (int i = 0; i < w * h; ++i) {
            lit += rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2] > 60 ? 1 : 0;
        }
        stbi_image_free(rgb);
        EXPECT_GT(lit, static_cast<size_t>(w * h / 4)) << picture << " is mostly black";
    }
}

}  // namespace
