// Input codes: what KeyStates is indexed by, what config.cfg's key names
// stand for and what the console is offered. Keys carry the key codes of
// the GLFW 2 interface (printable keys their upper-case ASCII code, special
// keys from 257 on), mouse buttons 350 plus the button number, and the
// three mouse axes 0 to 2, which index MouseDeltas instead. Every number
// lives here once; the platform layer translates GLFW 3 codes into these.
//
// Plain header, no library behind it: the configuration tool includes it
// too.
#pragma once

enum InputCode : int {
    MOUSE_AXIS_X = 0,
    MOUSE_AXIS_Y = 1,
    MOUSE_AXIS_WHEEL = 2,

    KEY_SPACE = ' ',
    KEY_APOSTROPHE = '\'',
    KEY_COMMA = ',',
    KEY_MINUS = '-',
    KEY_PERIOD = '.',
    KEY_SLASH = '/',
    KEY_0 = '0', KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
    KEY_SEMICOLON = ';',
    KEY_EQUAL = '=',
    KEY_A = 'A', KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
    KEY_LEFT_BRACKET = '[',
    KEY_BACKSLASH = '\\',
    KEY_RIGHT_BRACKET = ']',
    KEY_CIRCUMFLEX = '^',
    KEY_TILDE = '~',

    KEY_ESCAPE = 257,
    KEY_F1 = 258,
    KEY_F25 = KEY_F1 + 24,
    KEY_UP = 283,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_LEFT_SHIFT,
    KEY_RIGHT_SHIFT,
    KEY_LEFT_CONTROL,
    KEY_RIGHT_CONTROL,
    KEY_LEFT_ALT,
    KEY_RIGHT_ALT,
    KEY_TAB,
    KEY_ENTER,  // 294
    KEY_BACKSPACE,
    KEY_INSERT,
    KEY_DELETE,
    KEY_PAGE_UP,
    KEY_PAGE_DOWN,
    KEY_HOME,  // 300
    KEY_END,
    KEY_KP_0 = 302, KEY_KP_1, KEY_KP_2, KEY_KP_3, KEY_KP_4, KEY_KP_5, KEY_KP_6, KEY_KP_7, KEY_KP_8, KEY_KP_9,
    KEY_KP_DIVIDE = 312,
    KEY_KP_MULTIPLY,
    KEY_KP_SUBTRACT,
    KEY_KP_ADD,
    KEY_KP_DECIMAL,
    KEY_KP_EQUAL,
    KEY_KP_ENTER,  // 318
    KEY_NUM_LOCK,
    KEY_CAPS_LOCK,
    KEY_SCROLL_LOCK,
    KEY_PAUSE,
    KEY_LEFT_SUPER,
    KEY_RIGHT_SUPER,
    KEY_MENU,  // 325

    MOUSE_BUTTON_LEFT = 350,
    MOUSE_BUTTON_RIGHT,
    MOUSE_BUTTON_MIDDLE,
    MOUSE_BUTTON_LAST = MOUSE_BUTTON_LEFT + 7,
};
