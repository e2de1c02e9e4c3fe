#pragma once

// The frame rate the Application measured last, over intervals of just over a second; the
// viewer modes and the show player show it with trianglesDrawn (render/Renderer.h).
inline float framesPerSecond = 0.0f;
