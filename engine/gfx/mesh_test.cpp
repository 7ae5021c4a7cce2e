#include "engine/gfx/mesh.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/registry.h"
#include "engine/scene_manager.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

TEST(Mesh, PrimitivesFitTheirBoxAndFaceOutwards) {
  struct Case {
    const char* name;
    glm::vec3 half;
  };
  const Case cases[] = {{"box", {0.5f, 0.5f, 0.5f}},      {"plane", {0.5f, 0, 0.5f}},
                        {"wedge", {0.5f, 0.5f, 0.5f}},    {"cylinder", {0.5f, 0.5f, 0.5f}},
                        {"cone", {0.5f, 0.5f, 0.5f}},     {"sphere", {0.5f, 0.5f, 0.5f}},
                        {"capsule", {0.5f, 1.0f, 0.5f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh m;
    ASSERT_TRUE(makePrimitive(c.name, m));
    ASSERT_GT(m.triangleCount(), 0u);
    ASSERT_EQ(m.subMeshes.size(), 1u);
    EXPECT_EQ(m.subMeshes[0].indexCount, m.indices.size());
    EXPECT_NEAR(glm::length(m.boundsMax - c.half), 0, 1e-3f);
    EXPECT_NEAR(glm::length(m.boundsMin + c.half), 0, 1e-3f);
    glm::vec3 centre(0);  // inside the solid (the wedge's bounds centre lies on its slope)
    for (auto& v : m.vertices) centre += v.position / static_cast<float>(m.vertices.size());
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& d = m.vertices[m.indices[i + 2]];
      glm::vec3 n = glm::cross(b.position - a.position, d.position - a.position);
      glm::vec3 mid = (a.position + b.position + d.position) / 3.0f;
      // Convex shapes: every face points away from the centre, and so do its normals.
      if (std::string(c.name) == "plane") {
        EXPECT_GT(n.y, 0);
      } else {
        EXPECT_GT(glm::dot(n, mid - centre), 0) << "triangle " << i / 3;
        EXPECT_GT(glm::dot(a.normal, a.position - centre), -1e-4f) << "triangle " << i / 3;
      }
    }
  }
  Mesh none;
  EXPECT_FALSE(makePrimitive("dodecahedron", none));
}

TEST(Mesh, ObjParsesFacesGroupsAndNormals) {
  const std::string text =
      "# a quad and a triangle\n"
      "mtllib x.mtl\no thing\n"
      "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 0 1 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
      "vn 0 1 0\n"
      "usemtl car_red\n"
      "f 1/1/1 4/4/1 3/3/1 2/2/1\n"  // quad with normals: fanned into two, corners shared
      "usemtl glass\ns off\n"
      "f -5 -4 -1\n";                // negative indices, no normals: flat
  Mesh m = parseObj(text, "t.obj");
  ASSERT_EQ(m.subMeshes.size(), 2u);
  EXPECT_EQ(m.subMeshes[0].materialName, "car_red");
  EXPECT_EQ(m.subMeshes[0].indexCount, 6u);
  EXPECT_EQ(m.subMeshes[1].materialName, "glass");
  EXPECT_EQ(m.subMeshes[1].firstIndex, 6u);
  EXPECT_EQ(m.subMeshes[1].indexCount, 3u);
  EXPECT_EQ(m.vertices.size(), 4u + 3u);
  EXPECT_EQ(m.vertices[1].uv, glm::vec2(0, 1));
  // The flat triangle (0,0,0) (1,0,0) (0,1,0) gets its face normal.
  EXPECT_NEAR(glm::length(m.vertices[4].normal - glm::vec3(0, 0, 1)), 0, 1e-5f);
  EXPECT_EQ(m.boundsMax, glm::vec3(1, 1, 1));
}

TEST(Mesh, ObjErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* expect;
  };
  const Case cases[] = {
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "t.obj:3: vertex index 3 out of range"},
      {"v 0 0 0\nf 1 1\n", "t.obj:2: face needs at least three corners"},
      {"v 0 zero 0\n", "t.obj:1: bad number 'zero'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/4 2 3\n", "t.obj:4: texture coordinate index 4 out of range"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2\n", "t.obj:4: vertex index 0 out of range"},
  };
  for (const auto& c : cases) {
    try {
      parseObj(c.text, "t.obj");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.expect, 0), 0u) << e.what();
    }
  }
}

TEST(Mesh, AssetsServePrimitivesAndModels) {
  testing::TestEngine te;
  auto box = Assets::get().find<Mesh>("box");
  EXPECT_EQ(box->triangleCount(), 12u);
  EXPECT_EQ(Assets::get().find<Mesh>("box"), box);  // made once
  for (const char* model : {"car_body", "wheel", "tree", "pine", "aircraft", "ramp_big", "traffic_cone", "flag", "star"}) {
    SCOPED_TRACE(model);
    auto m = Assets::get().find<Mesh>(model);
    EXPECT_GT(m->triangleCount(), 4u);
    EXPECT_FALSE(m->subMeshes.empty());
  }
  EXPECT_THROW(Assets::get().find<Mesh>("no_such_model"), std::runtime_error);
  EXPECT_THROW(Assets::get().find<Mesh>("../materials"), std::runtime_error);
}

// A mesh whose arrays were let go (the GPU holds them) keeps what the renderer
// reads without them, and gets back exactly the arrays it had; a mesh made in code
// cannot be made again, so it keeps its arrays.
TEST(Mesh, ArraysLetGoComeBackTheSame) {
  testing::TestEngine te;
  for (const char* name : {"race0_walls", "car_body", "sphere"}) {
    SCOPED_TRACE(name);
    auto m = Assets::get().find<Mesh>(name);
    const Mesh before = *m;
    ASSERT_TRUE(m->releaseData());
    EXPECT_TRUE(m->dataReleased());
    EXPECT_TRUE(m->vertices.empty());
    EXPECT_TRUE(m->indices.empty());
    EXPECT_EQ(m->vertexCount(), before.vertices.size());
    EXPECT_EQ(m->triangleCount(), before.triangleCount());
    EXPECT_EQ(m->boundsMin, before.boundsMin);
    EXPECT_EQ(m->boundsMax, before.boundsMax);
    EXPECT_EQ(m->subMeshes.size(), before.subMeshes.size());
    m->restoreData();
    EXPECT_FALSE(m->dataReleased());
    ASSERT_EQ(m->vertices.size(), before.vertices.size());
    EXPECT_EQ(0, std::memcmp(m->vertices.data(), before.vertices.data(), before.vertices.size() * sizeof(Vertex)));
    EXPECT_EQ(m->indices, before.indices);
  }
  Mesh made = makeBox();
  EXPECT_FALSE(made.releaseData());
  EXPECT_FALSE(made.dataReleased());
  EXPECT_EQ(made.vertices.size(), makeBox().vertices.size());
}

// Scenes parse models only when they are shown, so a broken model of a track not
// often raced would surface in a player's race: every shipped model must parse.
TEST(Mesh, EveryShippedModelParses) {
  testing::TestEngine te;
  int models = 0;
  for (const auto& f : std::filesystem::directory_iterator(te->contentDir() / "models")) {
    if (f.path().extension() != ".obj") continue;
    SCOPED_TRACE(f.path().filename().string());
    ++models;
    EXPECT_NO_THROW(Assets::get().find<Mesh>(f.path().stem().string()));
  }
  EXPECT_GT(models, 0);
}

// A scene's hidden objects (a race's other tracks) leave their models unread until
// they are shown; a bad name is still a load error wherever it stands.
TEST(Mesh, SceneMeshesLoadWhenTheirObjectFirstBecomesActive) {
  testing::TestEngine e;
  e->scenes().loadFromText(R"({"name": "M", "objects": [
      {"name": "Shown", "components": [{"type": "MeshRenderer", "mesh": "car_body"}]},
      {"name": "Hidden", "active": false, "children": [
        {"name": "Model", "components": [{"type": "MeshRenderer", "mesh": "aircraft"}]}]}]})",
                           "M");
  e.frames(1);
  auto* shown = e->world().findByPath("Shown")->getComponent<MeshRenderer>();
  ASSERT_NE(shown->mesh, nullptr);
  EXPECT_EQ(shown->mesh->name, "car_body");
  auto* hidden = e->world().findByPath("Hidden/Model")->getComponent<MeshRenderer>();
  EXPECT_EQ(hidden->mesh, nullptr);

  e->world().findByPath("Hidden")->setActive(true);
  ASSERT_NE(hidden->mesh, nullptr);
  EXPECT_EQ(hidden->mesh, Assets::get().find<Mesh>("aircraft"));
  // Code that takes the mesh away keeps it away when the object is shown again.
  hidden->mesh = nullptr;
  e->world().findByPath("Hidden")->setActive(false);
  e->world().findByPath("Hidden")->setActive(true);
  EXPECT_EQ(hidden->mesh, nullptr);

  for (const char* bad : {"no_such_model", "../materials"}) {
    SCOPED_TRACE(bad);
    std::string scene = std::string(R"({"name": "B", "objects": [{"name": "H", "active": false, "components": [)") +
                        R"({"type": "MeshRenderer", "mesh": ")" + bad + R"("}]}]})";
    EXPECT_THROW(e->scenes().loadFromText(scene, "B"), LoadError);
  }
}

}  // namespace
}  // namespace sd
