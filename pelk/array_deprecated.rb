# Array methods that were removed; each call explains what to write instead.
module ArrayDeprecated
  ANY_INTERSECTS_RECT_REMOVED = "* ERROR:\n" \
                                "~Array#any_intersects_rect?~ (with an \"s\") has been removed.\n" \
                                "Use ~Array#any_intersect_rect?~ instead (remove the \"s\").\n" \
                                "\n" \
                                "* NOTE:\n" \
                                "Ruby's naming convention is to *never* include the \"s\" for\n" \
                                "interrogative method names (methods that end with a ?). It\n" \
                                "doesn't sound grammatically correct, but that has been the\n" \
                                "rule for a long time (and why intersects_rect? has been deprecated).\n"

  # Per conversion: the example as an Array, the same data as a Hash, and
  # the api named in the Hash example's comment.
  CONVERSION_EXAMPLES = {
    triangle: ["[10, 10, 20, 20, 30, 10]", "{ x1: 10, y1: 10, x2: 20, y2: 20, x3: 30, y3: 10 }", "solid!"],
    solid: ["[10, 10, 100, 50]", "{ x: 10, y: 10, w: 100, h: 50 }", "solid!"],
    sprite: ["[10, 10, 100, 50, \"sprites/square/green.png\"]",
             "{ x: 10, y: 10, w: 100, h: 50, path: \"sprites/square/green.png\" }", "sprite!"],
    label: ["[640, 360, \"Hello\", 5]", "{ x: 640, y: 360, text: \"Hello\", size_enum: 5 }", "label!"],
    line: ["[0, 0, 1280, 720]", "{ x: 0, y: 0, x2: 1280, y2: 720 }", "line!"],
    border: ["[10, 10, 100, 50]", "{ x: 10, y: 10, w: 100, h: 50 }", "border!"]
  }

  def self.conversion_not_supported(name)
    array_example, hash_example, api = CONVERSION_EXAMPLES[name]
    "\n* INFO: ~Array##{name}!~ isn't supported.\n" \
    "~Array~ does not support the new ~#{name}!~ function. You'll need to convert this array to a ~Hash~ first.\n" \
    "Here's an example of how you'd perform this conversion:\n" \
    "\n" \
    "#+begin_src ruby\n" \
    "  def tick args\n" \
    "    # instead of sending an ~Array~ for rendering\n" \
    "    args.outputs.primitives << #{array_example}.#{name}\n" \
    "  end\n" \
    "#+end_src\n" \
    "\n" \
    "#+begin_src ruby\n" \
    "  def tick args\n" \
    "    # convert to a ~Hash~ first\n" \
    "    # to leverage the new ~#{api}~ api.\n" \
    "    args.outputs.primitives << #{hash_example}.#{name}!\n" \
    "  end\n" \
    "#+end_src\n"
  end

  def any_intersects_rect?(*args)
    raise ANY_INTERSECTS_RECT_REMOVED
  end

  def triangle!(*args)
    raise ArrayDeprecated.conversion_not_supported(:triangle)
  end

  def solid!(*args)
    raise ArrayDeprecated.conversion_not_supported(:solid)
  end

  def sprite!(*args)
    raise ArrayDeprecated.conversion_not_supported(:sprite)
  end

  def label!(*args)
    raise ArrayDeprecated.conversion_not_supported(:label)
  end

  def line!(*args)
    raise ArrayDeprecated.conversion_not_supported(:line)
  end

  def border!(*args)
    raise ArrayDeprecated.conversion_not_supported(:border)
  end
end
