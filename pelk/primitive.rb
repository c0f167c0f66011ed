module TARVIK
  # How a plain Array becomes a primitive: each kind is a module of
  # positional readers and writers, mixed into the Array's singleton class
  # when the Array is classified ("marked"), so an Array is parsed once and
  # then read with a method call per attribute.
  module Primitive
    DRAWABLE_KINDS = [:solid, :sprite, :label, :line, :border]

    FROZEN_TEXT = "* ERROR:\n" \
                  "The primitive function ~%s~ was invoked on array %s, which\n" \
                  "required the invocation of ~%s~ (this function dynamically\n" \
                  "adds the ~%s~ helper function). This invocation failed because\n" \
                  "the array is frozen (at some point before this exception, ~Array#freeze~\n" \
                  "was invoked on this ~Array~ instance).\n" \
                  "\n" \
                  "Here's how you can resolve this issue:\n" \
                  "\n" \
                  "- Call ~%s~ before freezing the array.\n" \
                  "\n" \
                  "OR\n" \
                  "\n" \
                  "- Convert the array to a ~Hash~ (primitive functions are not dynamically\n" \
                  "  added to ~Hash~ and can safely be frozen).\n"

    TRIANGLE_TEXT = "* ERROR: ~Array#%s~ is not supported, use a ~Hash~.\n" \
                    "~Arrays~ do not support the ability to be interacted with as if it were a triangle. " \
                    "Use a ~Hash~ instead.\n" \
                    "\n" \
                    "Example:\n" \
                    "#+begin_src ruby\n" \
                    "  def tick args\n" \
                    "    args.outputs.solids << { x: 0, y: 0, x2: 100, y2: 100, x3: 200, y3: 0, r: 255, g: 0, b: 0 }\n" \
                    "    args.outputs.sprites << { x: 200, y: 200, x2: 300, y2: 300, x3: 400, y3: 200,\n" \
                    "                              source_x: 0, source_y: 0, source_x2: 40, source_y2: 80,\n" \
                    "                              source_x3: 80, source_y3: 0, path: \"sprites/square/blue.png\" }\n" \
                    "  end\n" \
                    "#+end_src\n"

    LABEL_FORM_TEXT = "* ERROR:\nIt doesn't look like this label is structured in such a way that allows for %s.\n\n"
    LABEL_W_TEXT = "Labels do not support :w."
    LABEL_H_TEXT = "Labels do not support :h."

    def self.frozen_text(array, property, mark_method)
      format(FROZEN_TEXT, property, array, mark_method, property, mark_method)
    end

    def self.triangle_text(name)
      format(TRIANGLE_TEXT, name)
    end

    def self.ambiguous_text(array, name)
      text = "* ERROR:\n" \
             "The invocation of :#{name} is ambiguous on #{array} #{class_information(array)}.\n" \
             "\n" \
             "You need first tell me what kind of primitive you're trying to create:\n" \
             "\n" \
             "self.solid.#{name}\n" \
             "self.label.#{name}\n" \
             "self.sprite.#{name}\n" \
             "self.line.#{name}\n" \
             "self.border.#{name}\n"
      text += "self.rect.to_hash\nself.point.to_hash\n" if name == :to_hash
      text + "\n"
    end

    # The diagnostics' class list when they are loaded, else the class alone.
    def self.class_information(value)
      if value.respond_to?(:better_class_hierarchy_information)
        value.better_class_hierarchy_information
      else
        [value.class]
      end
    end

    # A value needs no classification: it answers every attribute itself.
    def self.resolved?(value)
      return true if value.is_a?(Hash) || value.is_a?(TARVIK::OpenEntity) || value.is_a?(Struct)
      return true if value.respond_to?(:draw_override)

      marker = value.primitive_marker
      !marker.nil? && marker != :pending
    end

    # Every marked Array has this: the kind is still open until a module
    # that decides one is mixed in on top.
    module Common
      def primitive_marker
        :pending
      end

      # The Hash form merged with args, sent through the Hash kind setter of
      # this Array's kind (so the deprecation note of that setter applies).
      def merge(*args)
        hash = to_hash
        args.each { |other| hash = hash.merge(other) }
        kind = primitive_marker
        DRAWABLE_KINDS.include?(kind) ? hash.send(kind) : hash
      end
    end

    module Point
      include TARVIK::Geometry

      def x
        self[0]
      end

      def x=(value)
        self[0] = value
      end

      def x1
        self[0]
      end

      def x1=(value)
        self[0] = value
      end

      def y
        self[1]
      end

      def y=(value)
        self[1] = value
      end

      def y1
        self[1]
      end

      def y1=(value)
        self[1] = value
      end

      def z
        0
      end

      def z=(value); end

      def z1
        0
      end

      def z1=(value); end

      def w
        self[2] || 0
      end

      def h
        self[3] || 0
      end

      def right
        x + w
      end

      def left
        x
      end

      def top
        y + h
      end

      def bottom
        y
      end

      def point
        [self[0], self[1]]
      end

      def to_hash
        { x: x, y: y, z: 0, w: 0, h: 0, primitive_marker: :point }
      end

      def associate(hash = nil, &block)
        result = to_hash
        result = result.merge(hash) if hash
        block ? block.call(result) : result
      end
    end

    module RectDeprecated
      def w_half
        raise "rect.w_half has been deprecated. Use rect.w.half instead."
      end

      def width_half
        raise "rect.width_half has been deprecated. Use rect.w.half instead."
      end

      def h_half
        raise "rect.h_half has been deprecated. Use rect.h.half instead."
      end

      def height_half
        raise "rect.height_half has been deprecated. Use rect.h.half instead."
      end
    end

    module Rect
      include RectDeprecated

      def w
        self[2]
      end

      def w=(value)
        self[2] = value
      end

      def h
        self[3]
      end

      def h=(value)
        self[3] = value
      end

      # The lazy `width` and `height` of every Array mark it as a rect and
      # ask again; these answer that second call.
      def width
        self[2]
      end

      def height
        self[3]
      end

      def rect
        [self[0], self[1], self[2], self[3]].mark_as_rect!
      end

      def right
        x + w
      end

      def x2
        x + w
      end

      def top
        y + h
      end

      def y2
        y + h
      end

      # Centred on the other rect (given as a rect or as [rect]); the
      # elements after the rect's four stay.
      def center_inside_rect(other)
        other = other[0] if other.is_a?(Array) && other[0].is_a?(Array)
        [other.x + other.w / 2 - w / 2, other.y + other.h / 2 - h / 2, w, h] + (self[4..-1] || [])
      end

      def shift_rect(*args)
        right, up = args.flatten
        rect_shift_right(right).rect_shift_up(up).flatten
      end

      def rect_shift(*args)
        shift_rect(*args)
      end

      def rect_shift_right(value)
        __shifted__(value, 0)
      rescue Exception => e
        __raise_shift_error__(e, :rect_shift_right, value)
      end

      def rect_shift_left(value)
        __shifted__(-value, 0)
      rescue Exception => e
        __raise_shift_error__(e, :rect_shift_left, value)
      end

      def rect_shift_up(value)
        __shifted__(0, value)
      rescue Exception => e
        __raise_shift_error__(e, :rect_shift_up, value)
      end

      def rect_shift_down(value)
        __shifted__(0, -value)
      rescue Exception => e
        __raise_shift_error__(e, :rect_shift_down, value)
      end

      def to_hash
        { x: x, y: y, w: w, h: h, primitive_marker: :rect }
      end

      # A new Array: the moved rect, then what followed it as one nested
      # Array (flattened again when the result is marked).
      def __shifted__(dx, dy)
        rest = self[4..-1] || []
        shifted = [x + dx, y + dy, w, h]
        shifted << rest unless rest.empty?
        shifted
      end

      def __raise_shift_error__(e, name, *args)
        raise e unless respond_to?(:raise_immediately)

        raise_immediately(e, name, *args)
      end
    end

    # Solids, borders and lines: elements 4 to 7, unless a sprite Array
    # (path at 4) was pushed as one, which then reads as opaque black.
    module Color
      def r
        self[4].is_a?(String) ? 0 : self[4]
      end

      def r=(value)
        self[4] = value
      end

      def g
        self[4].is_a?(String) ? 0 : self[5]
      end

      def g=(value)
        self[5] = value
      end

      def b
        self[4].is_a?(String) ? 0 : self[6]
      end

      def b=(value)
        self[6] = value
      end

      def a
        self[4].is_a?(String) ? 255 : self[7]
      end

      def a=(value)
        self[7] = value
      end
    end

    # Marks the modules that decide a kind.
    module Determined
    end

    module Solid
      include Determined

      def blendmode_enum
        self[8]
      end

      def blendmode_enum=(value)
        self[8] = value
      end

      def primitive_marker
        :solid
      end

      def to_hash
        { x: x, y: y, z: z, w: w, h: h, r: r, g: g, b: b, a: a, blendmode_enum: blendmode_enum,
          primitive_marker: primitive_marker }
      end
    end

    module Border
      include Determined

      def blendmode_enum
        self[8]
      end

      def blendmode_enum=(value)
        self[8] = value
      end

      def primitive_marker
        :border
      end

      def to_hash
        { x: x, y: y, z: z, w: w, h: h, r: r, g: g, b: b, a: a, blendmode_enum: blendmode_enum,
          primitive_marker: primitive_marker }
      end
    end

    module Line
      include Determined

      def x
        self[0]
      end

      def x=(value)
        self[0] = value
      end

      def y
        self[1]
      end

      def y=(value)
        self[1] = value
      end

      def x2
        self[2]
      end

      def x2=(value)
        self[2] = value
      end

      def y2
        self[3]
      end

      def y2=(value)
        self[3] = value
      end

      def w
        nil
      end

      def h
        nil
      end

      def blendmode_enum
        self[8]
      end

      def blendmode_enum=(value)
        self[8] = value
      end

      def primitive_marker
        :line
      end

      def to_hash
        { x: x, y: y, x2: x2, y2: y2, z: z, r: r, g: g, b: b, a: a, primitive_marker: primitive_marker,
          blendmode_enum: blendmode_enum }
      end
    end

    # Two positional forms, told apart by the Array's length on every
    # access: [x, y, text, r, g, b, a] (at most 3, or exactly 6 or 7
    # elements) and [x, y, text, size_enum, alignment_enum, r, g, b, a,
    # font, vertical_alignment_enum, blendmode_enum].
    module Label
      include Determined

      def __short_label__?
        count = length
        count <= 3 || count == 6 || count == 7
      end

      # Writing a field only the long form has would move every later field.
      def __long_label_only__!(name)
        raise format(LABEL_FORM_TEXT, name) if __short_label__?
      end

      def x
        self[0]
      end

      def x=(value)
        self[0] = value
      end

      def y
        self[1]
      end

      def y=(value)
        self[1] = value
      end

      def text
        self[2]
      end

      def text=(value)
        self[2] = value
      end

      def size_enum
        __short_label__? ? 0 : self[3]
      end

      def size_enum=(value)
        __long_label_only__!("text_size")
        self[3] = value
      end

      def alignment_enum
        __short_label__? ? 0 : self[4]
      end

      def alignment_enum=(value)
        __long_label_only__!("text_size")
        self[4] = value
      end

      def r
        __short_label__? ? self[3] : self[5]
      end

      def r=(value)
        __short_label__? ? self[3] = value : self[5] = value
      end

      def g
        __short_label__? ? self[4] : self[6]
      end

      def g=(value)
        __short_label__? ? self[4] = value : self[6] = value
      end

      def b
        __short_label__? ? self[5] : self[7]
      end

      def b=(value)
        __short_label__? ? self[5] = value : self[7] = value
      end

      def a
        __short_label__? ? self[6] : self[8]
      end

      def a=(value)
        __short_label__? ? self[6] = value : self[8] = value
      end

      def font
        __short_label__? ? nil : self[9]
      end

      def font=(value)
        __long_label_only__!("font")
        self[9] = value
      end

      def vertical_alignment_enum
        __short_label__? ? nil : self[10]
      end

      def vertical_alignment_enum=(value)
        __long_label_only__!("vertical_alignment_enum")
        self[10] = value
      end

      def blendmode_enum
        __short_label__? ? nil : self[11]
      end

      def blendmode_enum=(value)
        __long_label_only__!("blendmode_enum")
        self[11] = value
      end

      def w
        raise LABEL_W_TEXT
      end

      def h
        raise LABEL_H_TEXT
      end

      def primitive_marker
        :label
      end

      def to_hash
        { x: x, y: y, z: z, text: text, size_enum: size_enum, alignment_enum: alignment_enum, r: r, g: g, b: b,
          a: a, font: font, vertical_alignment_enum: vertical_alignment_enum, primitive_marker: primitive_marker,
          blendmode_enum: blendmode_enum }
      end
    end

    module Sprite
      include Determined

      SPRITE_LAYOUT = [:x, :y, :w, :h, :path, :angle, :a, :r, :g, :b, :tile_x, :tile_y, :tile_w, :tile_h,
                       :flip_horizontally, :flip_vertically, :angle_anchor_x, :angle_anchor_y,
                       :source_x, :source_y, :source_w, :source_h, :blendmode_enum]

      SPRITE_LAYOUT.each_with_index do |name, index|
        define_method(name) { self[index] }
        define_method("#{name}=") { |value| self[index] = value }
      end

      def angle_x
        0
      end

      def angle_x=(value); end

      def angle_y
        0
      end

      def angle_y=(value); end

      def primitive_marker
        :sprite
      end

      def to_hash
        hash = {}
        SPRITE_LAYOUT.each { |name| hash[name] = send(name) }
        hash[:angle_x] = angle_x
        hash[:angle_y] = angle_y
        hash[:z] = z
        hash[:primitive_marker] = primitive_marker
        hash
      end
    end

    # Arrays cannot be triangles (Hashes and objects can): every accessor refuses.
    module Triangle
      include Determined

      REFUSED = [:x, :x=, :x1, :x1=, :y1, :y1=, :x2, :x2=, :y2, :y2=, :x3, :x3=, :y3, :y3=, :r, :r=, :g, :g=,
                 :b, :b=, :a, :a=, :path, :path=, :blendmode_enum, :blendmode_enum=, :to_hash,
                 :source_x, :source_x=, :source_y, :source_y=, :source_x2, :source_x2=, :source_y2, :source_y2=,
                 :source_x3, :source_x3=, :source_y3, :source_y3=]

      REFUSED.each do |name|
        define_method(name) { |*args| raise TARVIK::Primitive.triangle_text(name) }
      end

      def primitive_marker
        :triangle
      end
    end
  end
end
