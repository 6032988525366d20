// The picture quad: position in normalised device coordinates, texture coordinate (0, 0) at
// the top-left pixel. The version line is added at load time (GLSL 1.20 or ES 1.00).
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 vTexCoord;

void main()
{
    vTexCoord = texCoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
