/*
 * Checks materials from three sides: per-object copies on a MeshRenderer, material and mesh names
 * inside scene text, and the JSON parser. The tests each start their own TestEngine, and the first
 * two use its world and scenes to create the objects they look at. Names such as "red", "ramp" and
 * "sky_sunset" must exist among the engine's material assets, or the lookups fail.
 */
#include "engine/gfx/material.h"

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_settings.h"
#include "engine/registry.h"
#include "engine/testing/testing.h"
#include "engine/value.h"

namespace sd {
namespace {

TEST(Material, ObjectCopyLeavesTheSharedOneAlone) {
  testing::TestEngine e;
  auto red = Assets::get().find<Material>("red");
  // Held by value, so it still has the old colour to compare with if the shared material were
  // changed through the pointer.
  const glm::vec4 original = red->color;
  auto& go = e->world().create("Car");
  auto& r = go.addComponent<MeshRenderer>();
  auto& other = e->world().create("Other").addComponent<MeshRenderer>();
  // The same material fills both slots, so changing slot 1 also shows whether slot 0 is left
  // alone.
  r.materials = {red, red};
  other.materials = {red};

  auto mine = r.material(1);
  // The first material() call on a slot must hand back a different object from the shared one; the
  // lines below then edit it freely.
  ASSERT_NE(mine, red);
  mine->color = glm::vec4(0, 1, 0, 1);
  mine->setTextureOffset("_MainTex", {0, 0.5f});
  EXPECT_EQ(r.material(1), mine);  // made once
  EXPECT_EQ(red->color, original);
  EXPECT_EQ(red->mainTextureOffset, glm::vec2(0));
  EXPECT_EQ(r.sharedMaterial(1), red);
  EXPECT_EQ(r.drawMaterial(1).color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(r.drawMaterial(0).color, original);
  EXPECT_EQ(other.drawMaterial(0).color, original);

  // A copied object gets a copy of the per-object material, not the same one.
  auto& copy = e->world().instantiate(go);
  auto* cr = copy.getComponent<MeshRenderer>();
  // The write goes through the copy and the check reads the original, which must still be green.
  cr->material(1)->color = glm::vec4(0, 0, 1, 1);
  EXPECT_EQ(r.drawMaterial(1).color, glm::vec4(0, 1, 0, 1));

  // Setting the shared material drops the object's copy.
  r.setSharedMaterial(1, Assets::get().find<Material>("blue"));
  EXPECT_FALSE(r.hasOwnMaterial(1));
  EXPECT_EQ(r.drawMaterial(1).name, "blue");
  // This renderer has two slots, so index 7 is out of range and must give null instead of
  // throwing.
  EXPECT_EQ(r.material(7), nullptr);
}

TEST(Material, SceneFieldsNameMaterialsAndMeshes) {
  testing::TestEngine e;
  e->scenes().loadFromText(R"({"name": "M", "objects": [
      {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "wedge", "material": "ramp"}]},
      {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "car_body"}]},
      {"name": "S", "components": [{"type": "RenderSettings", "skybox": "sky_sunset"}]}]})",
                           "M");
  e.frames(1);
  auto* a = e->world().findByName("A")->getComponent<MeshRenderer>();
  EXPECT_EQ(a->mesh->name, "wedge");
  EXPECT_EQ(a->drawMaterial(0).name, "ramp");
  // Without materials, OBJ groups pick theirs by name.
  auto* b = e->world().findByName("B")->getComponent<MeshRenderer>();
  // Stops the test here if the mesh has too few groups, because the next line indexes
  // subMeshes[0].
  ASSERT_GE(b->mesh->subMeshes.size(), 2u);
  EXPECT_EQ(b->drawMaterial(0).name, b->mesh->subMeshes[0].materialName);
  auto* s = RenderSettings::current();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->horizon(), Assets::get().find<Material>("sky_sunset")->skyHorizon);
  s->SetSky("sky_day");
  EXPECT_EQ(s->skybox->name, "sky_day");

  // An unknown material name inside a scene must surface as the loader's own LoadError.
  EXPECT_THROW(e->scenes().loadFromText(R"({"name": "N", "objects": [
      {"name": "A", "components": [{"type": "MeshRenderer", "material": "no_such_material"}]}]})",
                                        "N"),
               LoadError);
}

TEST(Material, ParsesEntriesAndRejectsBadOnes) {
  testing::TestEngine te;
  Material m = parseMaterial("sign", parseJson(R"({"color": "#ff8000", "texture": "checker",
      "textureScale": [2, 3], "emissive": [0.5, 0.5, 0], "transparency": 0.25, "unlit": true})"));
  // Hex 80 is 128, hence 128/255 for green.
  EXPECT_NEAR(m.color.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(m.mainTextureScale, glm::vec2(2, 3));
  EXPECT_TRUE(m.unlit);
  // The colour string has no alpha digits, so alpha is 1 * (1 - 0.25) = 0.75, below the 0.999
  // limit that transparent() uses.
  EXPECT_FLOAT_EQ(m.alpha(), 0.75f);
  EXPECT_TRUE(m.transparent());

  // Pairs of a faulty entry and the text its error message must begin with.
  const char* bad[][2] = {
      {R"({"color": [1, 0]})", "material 'x': a colour is"},
      {R"({"color": "#ff80"})", "material 'x': bad colour"},
      {R"({"transparency": 2})", "material 'x': transparency must be within 0..1"},
      {R"({"shine": 1})", "material 'x': unknown key 'shine'"},
      {R"({"unlit": 1})", "material 'x': 'unlit' must be true or false"},
      {R"([1])", "material 'x' must be an object"},
  };
  for (auto& b : bad) {
    try {
      parseMaterial("x", parseJson(b[0]));
      // Reached only when parseMaterial returned without throwing; prints the entry that got
      // through.
      ADD_FAILURE() << b[0];
    } catch (const std::runtime_error& e) {
      // rfind with position 0 can match only at the very start, so this tests for a prefix and
      // leaves the rest of the message free.
      EXPECT_EQ(std::string(e.what()).rfind(b[1], 0), 0u) << e.what();
    }
  }
  EXPECT_THROW(Assets::get().find<Material>("not_a_material"), std::runtime_error);
}

}  // namespace
}  // namespace sd
