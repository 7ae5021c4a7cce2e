/*
 * Builds a GL program from a vertex and a fragment source and sets its uniforms by name. A
 * successful build() comes first, then use() before set(), since glUniform* writes to whichever
 * program is current, not to the one that supplied the location. Locations are looked up on first
 * use and kept until destroy().
 */
#include "render/shader.h"

#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "render/gl.h"

namespace sd {

namespace {

// Returns 0 after deleting the failed shader; otherwise the caller owns the result and must delete
// it.
GLuint compile(GLenum type, const char* src, const std::string& label, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so a log of length 0 still reads as an empty string.
    std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error) *error = label + (type == GL_VERTEX_SHADER ? " vertex: " : " fragment: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

bool ShaderProgram::build(const std::string& name, const char* vertex, const char* fragment,
                          std::string* error) {
  // The old program goes first, so a failed build leaves program_ at 0.
  destroy();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, name, error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // A linked program needs its stages no more: detached, the driver frees them
  // (their source, and their compiled code when the cache did not have it)
  // instead of keeping them with the program.
  glDetachShader(program_, vs);
  glDetachShader(program_, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
    glGetProgramInfoLog(program_, len, nullptr, log.data());
    if (error) *error = name + " link: " + log.data();
    destroy();
    return false;
  }
  return true;
}

void ShaderProgram::destroy() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
  // Locations belong to one linked program; kept across a rebuild, they could point at other
  // uniforms.
  locations_.clear();
}

void ShaderProgram::use() const { glUseProgram(program_); }

// A name the program lacks gives -1, which is cached too; glUniform* ignores -1, so setting a
// uniform that a shader variant dropped does nothing.
int ShaderProgram::location(const char* uniform) {
  auto it = locations_.find(uniform);
  if (it != locations_.end()) return it->second;
  int loc = glGetUniformLocation(program_, uniform);
  locations_.emplace(uniform, loc);
  return loc;
}

void ShaderProgram::set(const char* u, int v) { glUniform1i(location(u), v); }
void ShaderProgram::set(const char* u, float v) { glUniform1f(location(u), v); }
void ShaderProgram::set(const char* u, const glm::vec2& v) { glUniform2fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const glm::vec3& v) { glUniform3fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const glm::vec4& v) { glUniform4fv(location(u), 1, glm::value_ptr(v)); }
void ShaderProgram::set(const char* u, const glm::mat4& v) {
  // GL_FALSE: glm stores columns first, as GL expects.
  glUniformMatrix4fv(location(u), 1, GL_FALSE, glm::value_ptr(v));
}

}  // namespace sd
