# Labels in fonts the engine cannot use (the case writes them into fonts/):
# each is logged once with the reason, and the default font draws the text.
FONTS = ["fonts/collection.ttc", "fonts/web.woff", "fonts/damaged.ttf", "fonts/no_outlines.ttf"]

def tick args
  FONTS.each_with_index do |font, index|
    args.outputs.labels << { x: 100, y: 600 - 60 * index, text: font, font: font }
  end
  $tarvik.request_quit if args.state.tick_count == 30
end
