// The game on a portrait touch screen, in play: the well and the status panel shown as two views
// of the game's own frame, each at the largest whole scale its place allows, so each pixel of
// the frame is a block of whole device pixels and every jewel is sharp. The frame itself is the
// game's as ever (recordings, pictures and replays see nothing of this). At the dialogs, in
// landscape and without touch the whole screen shows instead.
'use strict';

(() => {
  const Module = window.Module;
  const $ = (id) => document.getElementById(id);
  const screen = $('screen'), stage = $('stage'), well = $('well-view'), panel = $('panel-view');
  // The parts of the 320x200 frame the views show (both ends included in the game's terms).
  const Well = {x: 101, y: 0, width: 117, height: 192};
  const Panel = {x: 0, y: 0, width: 96, height: 88};
  // The frame was made for a 4:3 monitor, whose pixels are this much taller than wide: a view
  // keeps that shape where the height allows, and square pixels where it does not.
  const PixelAspect = 1.2;
  // The panel takes at most this much of the page's width and height.
  const PanelWidthShare = 0.4, PanelHeightShare = 0.16;
  const PlayAsks = ['commands', 'resume'];

  const inPortraitPlay = () => {
    const touch = document.body.classList.contains('touch');
    const asking = ($('touch') || {dataset: {}}).dataset.asking;
    return touch && innerHeight > innerWidth && PlayAsks.includes(asking);
  };
  const copy = (view, part) => {
    const context = view.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(screen, part.x, part.y, part.width, part.height, 0, 0, part.width, part.height);
  };
  const showViews = () => {
    if (!document.body.classList.contains('portrait-play')) return;
    copy(well, Well);
    copy(panel, Panel);
  };
  Module.jwShowViews = showViews;

  // Whole device pixels per frame pixel across (kx) and down (ky) for a part in a box of CSS px.
  const scales = (part, width, height) => {
    const dpr = devicePixelRatio || 1;
    let kx = Math.max(1, Math.floor((width * dpr) / part.width));
    const ky = Math.max(1, Math.min(Math.round(kx * PixelAspect), Math.floor((height * dpr) / part.height)));
    kx = Math.min(kx, ky);
    return {kx, ky, dpr};
  };
  // A CSS length that falls on a whole device pixel.
  const onDevicePixel = (css, dpr) => Math.round(css * dpr) / dpr;

  const fit = () => {
    const play = inPortraitPlay();
    document.body.classList.toggle('portrait-play', play);
    if (!play) return;
    const p = scales(Panel, innerWidth * PanelWidthShare, innerHeight * PanelHeightShare);
    const k = Math.min(p.kx, p.ky);
    panel.style.width = (Panel.width * k) / p.dpr + 'px';
    panel.style.height = (Panel.height * k) / p.dpr + 'px';
    const box = stage.getBoundingClientRect();
    const w = scales(Well, box.width, box.height);
    const width = (Well.width * w.kx) / w.dpr, height = (Well.height * w.ky) / w.dpr;
    well.style.width = width + 'px';
    well.style.height = height + 'px';
    well.style.left = onDevicePixel(box.left + (box.width - width) / 2, w.dpr) - box.left + 'px';
    well.style.top = onDevicePixel(box.top, w.dpr) - box.top + 'px';
    showViews();
  };
  window.jewelwellLayout = fit;
  // Fitted at the next frame: a fit changes the stage's size, which the observer must not see
  // within its own round.
  let fitting = 0;
  new ResizeObserver(() => {
    if (!fitting) fitting = requestAnimationFrame(() => { fitting = 0; fit(); });
  }).observe(stage);
  addEventListener('resize', fit);
  fit();
})();
