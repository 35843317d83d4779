// The creature templates: "Monster/<name>" for every roster beast and
// "Enemy/<kind>" for every enemy kind, each a procedural model from the
// recipe in content/models that lists the kind under "kinds" (with its own
// scale, colours and whether it flies), animated by the "beast" controller.
// Enemies carry their brain, a navigation agent and their body and eat-zone
// boxes; beasts carry the model controller with its bite point and eat zone.
#pragma once
#include <string>
#include <vector>

#include "engine/render/ModelBuilder.h"

namespace yishou {

class GameObject;

// Objects that are only seen (shadows, particles) are made only where frames
// are drawn: a headless game builds just the objects its rules use, so its
// seeded story never follows the looks.
bool LooksAreDrawn();

// The particles content/particles.json gives the effect at template `path`,
// as a child "Particles" of `root` (nothing when it gives none).
void AddParticles(GameObject* root, const std::string& path);

struct CreatureModel {
  std::string kind;        // beast or enemy kind name
  ModelRecipe recipe;      // with the kind's own scale and colours
  bool fly = false;
  std::string recipeFile;  // for messages
};

struct CreatureTemplates {
  // Reads every recipe's "kinds" and registers one template per roster beast
  // and enemy kind. A kind no recipe lists gets a plain box and one error line.
  static void Register();
  // The model of a kind, or null when no recipe lists it.
  static const CreatureModel* Model(const std::string& kind);
  // Every template path registered by Register, roster first.
  static const std::vector<std::string>& Paths();

  // Every kind some recipe lists, sorted.
  static std::vector<std::string> Kinds();
  // The model and its animation only (no brain, collider or controller):
  // what a template looks like, for pictures of it.
  static GameObject* BuildLook(const std::string& kind, GameObject* parent = nullptr);
  // The model alone, standing still, under a new root that starts inactive
  // (never drawn by the world): what portraits and turntables picture. Also
  // registered as the template "Look/<kind>" for every kind, for the panels.
  static GameObject* BuildStill(const std::string& kind, GameObject* parent = nullptr);

  static GameObject* BuildEnemy(int enemyType, GameObject* parent);
  static GameObject* BuildBeast(const std::string& name, GameObject* parent);
};

}  // namespace yishou
