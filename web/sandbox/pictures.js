// pictures.js: the pictures the sandbox's scenes load, decoded by the browser and handed to a
// module instance under the names the native build embeds them by (the Boxes scene's block).
export async function registerPictures(module) {
    const blob = await (await fetch("kelvara-block.png")).blob();
    const bitmap = await createImageBitmap(blob, {premultiplyAlpha: "none", colorSpaceConversion: "none"});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const pixels = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    if (!module.registerPicture("kelvara block.png", bitmap.width, bitmap.height, Array.from(pixels))) {
        throw new Error("the block picture could not be registered");
    }
}
