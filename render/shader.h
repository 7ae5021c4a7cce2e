// A linked GLSL program with cached uniform locations.
#pragma once

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

namespace sd {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram() { destroy(); }
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // Compiles and links; false with the compiler's log in `error`.
  bool build(const std::string& name, const char* vertex, const char* fragment, std::string* error);
  void destroy();
  void use() const;
  unsigned id() const { return program_; }

  int location(const char* uniform);
  void set(const char* u, int v);
  void set(const char* u, float v);
  void set(const char* u, const glm::vec2& v);
  void set(const char* u, const glm::vec3& v);
  void set(const char* u, const glm::vec4& v);
  void set(const char* u, const glm::mat4& v);

 private:
  unsigned program_ = 0;
  std::unordered_map<std::string, int> locations_;
};

}  // namespace sd
