module TARVIK
  # Old ways of filling the outputs. Each places a search for the old form
  # in the console prompt, so every place that needs the change is found,
  # then explains the new form.
  module OutputsDeprecated
    REASSIGNED_LAYERS = [:solids, :sprites, :lines, :labels, :borders, :primitives, :reserved, :static_triangles,
                         :static_solids, :static_sprites, :static_lines, :static_labels, :static_borders,
                         :static_primitives, :static_reserved]

    REASSIGNMENT_TEXT = "* ERROR:\n" \
                        "The %s property on outputs no longer supports\n" \
                        "reassignment. Please use the << operator instead. Or if you need to\n" \
                        "clear it use the .clear method instead.\n\n"

    RENAMED_TEXT = "* ERROR:\nThe property outputs.%s has been renamed.\nUse outputs.%s instead.\n\n"

    REASSIGNED_LAYERS.each do |name|
      define_method("#{name}=") do |value|
        TARVIK::Primitive.prefill_grep_source([".#{name} =", "remove assignment and use << or .clear instead."])
        raise format(REASSIGNMENT_TEXT, name)
      end
    end

    def static_background_color=(value)
      __renamed_property__("static_background_color=", "background_color=")
    end

    def static_background_color
      __renamed_property__("static_background_color", "background_color")
    end

    def __renamed_property__(old, new)
      TARVIK::Primitive.prefill_grep_source([old.sub("=", " ="), "property name changed to #{new}."])
      raise format(RENAMED_TEXT, old, new)
    end
  end

  # `+` made a new Array that the outputs never saw; `<<` adds to the layer.
  module FlatArrayDeprecated
    PLUS_TEXT = "* ERROR:\nThe + has been deprecated on the output collection\nnamed args.outputs.%s.\n\n"

    def +(other)
      name = reference_name
      TARVIK::Primitive.prefill_grep_source([".#{name} +=", "change the += operator to <<."],
                                            [".#{name} =", "remove assignment and use <<."],
                                            [".#{name} +", "change + operator to <<."])
      raise format(PLUS_TEXT, name)
    end
  end
end
