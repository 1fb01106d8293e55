/*
 * Opens an SDL window with an OpenGL context, clears and presents it once, then closes whatever
 * was opened in reverse order, even when a later step failed; the result turns from E_FAIL only if
 * the drawing left no OpenGL error.
 */
#include "platform/gfx/gl_bare_window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/win/window.h"

HRESULT GfxBareWindowClearOnce(uint32_t width, uint32_t height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return E_FAIL;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before.
    PlatformSetDefaultGlAttributes();
    HRESULT hr = E_FAIL;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          static_cast<int>(width), static_cast<int>(height),
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window != nullptr) {
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (context != nullptr) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
            // The clear has reached the picture, as the game's first frame has.
            glFinish();
            hr = glGetError() == GL_NO_ERROR ? S_OK : E_FAIL;
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return hr;
}
