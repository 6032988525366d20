// The textures hold the images' bytes unconverted (blue, green, red, alpha), uploaded as
// RGBA: exchange red and blue when sampling, keep alpha.
uniform sampler2D frameTexture;
varying vec2 vTexCoord;

void main()
{
    gl_FragColor = texture2D(frameTexture, vTexCoord).bgra;
}
