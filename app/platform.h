// The thin layer over GLFW 3: one window with a legacy OpenGL context, and
// its input events handed on in the input codes of config.cfg, which are the
// key codes of the GLFW 2 interface.
#pragma once

struct GLFWwindow;

namespace Platform {

bool Init();
// Destroys the window and shuts GLFW down.
void Terminate();

// Opens the window and makes its context current. Each of red, green, blue
// and alpha gets colorBits / 4 bits; stencil bits are 0. A width or height
// of 0 or less takes the size GLFW 2 chose for it (640 x 480 when both are
// missing, else the other side at 4:3).
bool OpenWindow(int width, int height, int colorBits, int depthBits, bool fullscreen);
void ResolveWindowSize(int& width, int& height);
GLFWwindow* Window();
bool WindowOpen();   // false once the user asked to close it
void SwapBuffers();  // polls events first: the callbacks run in here
// Polls events while a build holds the frame loop: key presses reach no
// action nor the console (they are dropped), only whether one is a press of
// a code isQuit accepts; true for such a press or when the window is asked
// to close.
bool PollForQuit(bool (*isQuit)(int code));
void SetWindowSize(int width, int height);  // only when the size differs

// Registration reports the current size, mouse position and wheel position
// at once, as GLFW 2 did.
void RegisterWindowSizeCallback();
void RegisterInputCallbacks();  // keys, mouse buttons, mouse position, wheel

void ReadMousePosition(int& x, int& y);
int WheelPosition();  // accumulated wheel offsets, in notches
void SetKeyRepeat(bool enabled);
void SetCursorCaptured(bool captured);  // hidden and captured, or shown and free

// What the GLFW callbacks do, in GLFW 3 terms.
void OnKey(int glfwKey, int glfwAction);
void OnMouseButton(int button, int glfwAction);
void OnCursor(double x, double y);
void OnScroll(double yOffset);

}  // namespace Platform
