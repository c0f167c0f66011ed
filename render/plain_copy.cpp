/*
 * Draws runs of textured triangles through OpenGL with a small program that samples the texture
 * and leaves out the vertex-colour multiply. plain_copy_new only allocates a zeroed PlainCopy. The
 * first plain_copy_draw resolves the GL entry points, compiles both stages through
 * plain_copy_stage and links them in plain_copy_link. The outcome is cached in built, so a failure
 * is logged once and every later draw returns 0 at once. Each draw saves the current program,
 * swaps its own in, and puts back the previous program and the client-array state afterwards.
 */
#include "render/plain_copy.h"

#include "render/texture_storage.h"
#include "services/log.h"

#include <SDL_opengl.h>

// Function pointer types for GL calls fetched at run time; APIENTRY gives them the driver's
// calling convention.
typedef void(APIENTRY *gl_enum_fn)(GLenum);
typedef void(APIENTRY *gl_pointer_fn)(GLint, GLenum, GLsizei, const void *);
typedef void(APIENTRY *gl_draw_arrays_fn)(GLenum, GLint, GLsizei);
typedef void(APIENTRY *gl_get_integerv_fn)(GLenum, GLint *);

// Zeroed by plain_copy_new, so built starts at 0, meaning not tried yet. The program and the
// function pointers are filled by plain_copy_build and mean something only when built is 1.
struct PlainCopy {
  int built;   // 1 built, -1 failed (the caller draws through SDL)
  GLuint program;
  PFNGLUSEPROGRAMPROC use_program;
  PFNGLDELETEPROGRAMPROC delete_program;
  gl_get_integerv_fn get_integerv;
  gl_enum_fn enable_client_state, disable_client_state;
  gl_pointer_fn vertex_pointer, tex_coord_pointer;
  gl_draw_arrays_fn draw_arrays;
};

// The vertex stage of SDL's own programs, the fixed-function transform
// written out, so that corners land where SDL's land; the fragment stage is
// SDL's textured one without the colour. (Mesa's texture environment set to
// replace skips the multiply too, but measured no faster than multiplying.)
static const char *const plain_copy_vertex_source =
    "varying vec2 v_texCoord;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\n"
    "    v_texCoord = vec2(gl_MultiTexCoord0);\n"
    "}";
// tex0 is pointed at texture unit 0 once, at link time, so each draw samples whatever texture is
// bound on unit 0.
static const char *const plain_copy_fragment_source =
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D tex0;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(tex0, v_texCoord);\n"
    "}";

// SDL sends texture coordinates from 0 to 1 only where it takes textures of
// any size as they are (OpenGL 2 or the extension, unless turned off).
static int plain_copy_whole_coordinates(void) {
  // An environment variable with the extension's name whose value starts with '0' forces the
  // answer to 0, whatever the driver offers.
  const char *off = SDL_getenv("GL_ARB_texture_non_power_of_two");
  if (off && *off == '0') return 0;
  typedef const GLubyte *(APIENTRY * get_string_fn)(GLenum);
  get_string_fn get_string = (get_string_fn)SDL_GL_GetProcAddress("glGetString");
  const char *version = get_string ? (const char *)get_string(GL_VERSION) : NULL;
  // SDL_atoi reads only the leading major number. For example, "2.1 ..." gives 2 and passes; "1.5"
  // gives 1 and falls back to the extension query.
  return (version && SDL_atoi(version) >= 2) || SDL_GL_ExtensionSupported("GL_ARB_texture_non_power_of_two");
}

// Does no GL work, so nothing is compiled here. On allocation failure SDL's error is set and NULL
// is returned, as for a renderer that is not OpenGL.
PlainCopy *plain_copy_new(SDL_Renderer *renderer) {
  if (!texture_storage_is_opengl(renderer)) return NULL;
  PlainCopy *copy = (PlainCopy *)SDL_calloc(1, sizeof(PlainCopy));
  if (!copy) SDL_OutOfMemory();
  return copy;
}

void plain_copy_delete(PlainCopy *copy) {
  if (!copy) return;
  // Only a built copy owns a program; a copy that was never drawn with, or failed to build, has
  // nothing to delete.
  if (copy->built == 1) copy->delete_program(copy->program);
  SDL_free(copy);
}

// A NULL texture or a failed query leaves format 0, which gives 0.
int plain_copy_takes(SDL_Texture *texture) {
  Uint32 format = 0;
  return texture && SDL_QueryTexture(texture, &format, NULL, NULL, NULL) == 0 &&
         (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_ABGR8888);
}

// Returns the compiled shader, or 0 (never a valid shader name) with why set; a stage that fails
// to compile is deleted before returning.
static GLuint plain_copy_stage(GLenum kind, const char *source, const char **why) {
  PFNGLCREATESHADERPROC create_shader = (PFNGLCREATESHADERPROC)SDL_GL_GetProcAddress("glCreateShader");
  PFNGLSHADERSOURCEPROC shader_source = (PFNGLSHADERSOURCEPROC)SDL_GL_GetProcAddress("glShaderSource");
  PFNGLCOMPILESHADERPROC compile_shader = (PFNGLCOMPILESHADERPROC)SDL_GL_GetProcAddress("glCompileShader");
  PFNGLGETSHADERIVPROC get_shaderiv = (PFNGLGETSHADERIVPROC)SDL_GL_GetProcAddress("glGetShaderiv");
  PFNGLDELETESHADERPROC delete_shader = (PFNGLDELETESHADERPROC)SDL_GL_GetProcAddress("glDeleteShader");
  if (!create_shader || !shader_source || !compile_shader || !get_shaderiv || !delete_shader) {
    *why = "the driver lacks shader functions";
    return 0;
  }
  GLuint stage = create_shader(kind);
  if (!stage) {
    *why = "no shader object";
    return 0;
  }
  shader_source(stage, 1, &source, NULL);
  compile_shader(stage);
  GLint ok = GL_FALSE;
  get_shaderiv(stage, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    delete_shader(stage);
    *why = kind == GL_VERTEX_SHADER ? "the vertex stage did not compile" : "the fragment stage did not compile";
    return 0;
  }
  return stage;
}

// On every failure path why is set and 0 returned; plain_copy_build relies on that for its log
// line.
static int plain_copy_link(PlainCopy *copy, const char **why) {
  PFNGLCREATEPROGRAMPROC create_program = (PFNGLCREATEPROGRAMPROC)SDL_GL_GetProcAddress("glCreateProgram");
  PFNGLATTACHSHADERPROC attach_shader = (PFNGLATTACHSHADERPROC)SDL_GL_GetProcAddress("glAttachShader");
  PFNGLLINKPROGRAMPROC link_program = (PFNGLLINKPROGRAMPROC)SDL_GL_GetProcAddress("glLinkProgram");
  PFNGLGETPROGRAMIVPROC get_programiv = (PFNGLGETPROGRAMIVPROC)SDL_GL_GetProcAddress("glGetProgramiv");
  PFNGLDELETESHADERPROC delete_shader = (PFNGLDELETESHADERPROC)SDL_GL_GetProcAddress("glDeleteShader");
  PFNGLGETUNIFORMLOCATIONPROC uniform_location =
      (PFNGLGETUNIFORMLOCATIONPROC)SDL_GL_GetProcAddress("glGetUniformLocation");
  PFNGLUNIFORM1IPROC uniform1i = (PFNGLUNIFORM1IPROC)SDL_GL_GetProcAddress("glUniform1i");
  if (!create_program || !attach_shader || !link_program || !get_programiv || !delete_shader || !uniform_location ||
      !uniform1i) {
    *why = "the driver lacks program functions";
    return 0;
  }
  const GLuint vertex = plain_copy_stage(GL_VERTEX_SHADER, plain_copy_vertex_source, why);
  if (!vertex) return 0;
  const GLuint fragment = plain_copy_stage(GL_FRAGMENT_SHADER, plain_copy_fragment_source, why);
  if (!fragment) {
    // The vertex stage is freed when the fragment stage fails, so no shader object is left behind.
    delete_shader(vertex);
    return 0;
  }
  copy->program = create_program();
  attach_shader(copy->program, vertex);
  attach_shader(copy->program, fragment);
  link_program(copy->program);
  // Flagged for deletion; they go with the program.
  delete_shader(vertex);
  delete_shader(fragment);
  GLint ok = GL_FALSE;
  get_programiv(copy->program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // delete_program was resolved by plain_copy_build before plain_copy_link runs.
    copy->delete_program(copy->program);
    *why = "the program did not link";
    return 0;
  }
  // glUniform1i writes to the program in use, so this program is made current only briefly. The
  // caller's program is then restored, so SDL's record of the GL state stays true.
  GLint current = 0;
  copy->get_integerv(GL_CURRENT_PROGRAM, &current);
  copy->use_program(copy->program);
  uniform1i(uniform_location(copy->program, "tex0"), 0);
  copy->use_program((GLuint)current);
  return 1;
}

// Returns 1 only when every drawing pointer is present, the coordinates run from 0 to 1 and the
// program links; otherwise the first reason met is logged.
static int plain_copy_build(PlainCopy *copy) {
  copy->use_program = (PFNGLUSEPROGRAMPROC)SDL_GL_GetProcAddress("glUseProgram");
  copy->delete_program = (PFNGLDELETEPROGRAMPROC)SDL_GL_GetProcAddress("glDeleteProgram");
  copy->get_integerv = (gl_get_integerv_fn)SDL_GL_GetProcAddress("glGetIntegerv");
  copy->enable_client_state = (gl_enum_fn)SDL_GL_GetProcAddress("glEnableClientState");
  copy->disable_client_state = (gl_enum_fn)SDL_GL_GetProcAddress("glDisableClientState");
  copy->vertex_pointer = (gl_pointer_fn)SDL_GL_GetProcAddress("glVertexPointer");
  copy->tex_coord_pointer = (gl_pointer_fn)SDL_GL_GetProcAddress("glTexCoordPointer");
  copy->draw_arrays = (gl_draw_arrays_fn)SDL_GL_GetProcAddress("glDrawArrays");
  const char *why = NULL;
  if (!copy->use_program || !copy->delete_program || !copy->get_integerv || !copy->enable_client_state ||
      !copy->disable_client_state || !copy->vertex_pointer || !copy->tex_coord_pointer || !copy->draw_arrays) {
    why = "the driver lacks drawing functions";
  } else if (!plain_copy_whole_coordinates()) {
    why = "textures take other coordinates";
  } else if (plain_copy_link(copy, &why)) {
    return 1;
  }
  // Logged once, because plain_copy_draw records -1 and never calls the build again.
  log_info("Render", "Long white runs of sprites are drawn with the colour multiply: %s.", why);
  return 0;
}

int plain_copy_draw(PlainCopy *copy, const float *xyuv, int count) {
  if (!copy) return 0;
  // 0 means not tried yet; -1 after a failure stops later calls from rebuilding or logging again.
  if (!copy->built) copy->built = plain_copy_build(copy) ? 1 : -1;
  if (copy->built != 1) return 0;
  GLint current = 0;
  // Saves the caller's program (0 under the fixed-function stage) so that it can be put back after
  // the draw.
  copy->get_integerv(GL_CURRENT_PROGRAM, &current);
  copy->use_program(copy->program);
  copy->enable_client_state(GL_VERTEX_ARRAY);
  copy->enable_client_state(GL_TEXTURE_COORD_ARRAY);
  // Vertices are interleaved as x, y, u, v with a stride of four floats: positions start at offset
  // 0, texture coordinates at xyuv + 2. A rectangle is therefore 6 vertices, or 24 floats, and the
  // second vertex occupies floats 4 to 7.
  copy->vertex_pointer(2, GL_FLOAT, 4 * sizeof(float), xyuv);
  copy->tex_coord_pointer(2, GL_FLOAT, 4 * sizeof(float), xyuv + 2);
  // A list of whole triangles, not indexed: the driver finds its upright
  // rectangles among consecutive pairs of a plain list only.
  copy->draw_arrays(GL_TRIANGLES, 0, count);
  // Disabled again because SDL leaves the vertex arrays disabled, and its record of the GL state
  // must stay true.
  copy->disable_client_state(GL_VERTEX_ARRAY);
  copy->disable_client_state(GL_TEXTURE_COORD_ARRAY);
  copy->use_program((GLuint)current);
  return 1;
}
